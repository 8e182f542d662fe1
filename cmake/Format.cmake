# `format`: clang-format over the project's own sources, in place.
# `format-check`: the same check CI runs first (scripts/format.sh --check).
add_custom_target(format
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/format.sh
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Formatting the sources with clang-format"
  VERBATIM)
add_custom_target(format-check
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/format.sh --check
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Checking the sources against .clang-format"
  VERBATIM)
