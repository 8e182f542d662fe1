#!/usr/bin/env bash
# Formats the project's own C++ sources with clang-format (.clang-format in the
# root), or, with --check, only reports the files that differ from it and
# fails when there is any. The files are the ones git tracks, so a clean clone
# checks exactly what was committed.
#
#   bash scripts/format.sh           format in place
#   bash scripts/format.sh --check   report drift, exit 1 when there is some
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
if ! command -v clang-format >/dev/null; then
  bash scripts/deps.sh
fi
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  drift=()
  for f in "${files[@]}"; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || drift+=("$f")
  done
  if ((${#drift[@]})); then
    echo "== ${#drift[@]} file(s) differ from .clang-format (run: bash scripts/format.sh):"
    printf '   %s\n' "${drift[@]}"
    exit 1
  fi
  echo "== formatting: ${#files[@]} files as .clang-format says"
else
  clang-format -i "${files[@]}"
fi
