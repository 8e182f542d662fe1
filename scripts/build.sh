#!/usr/bin/env bash
# Configures and builds Varnel into build/ (or $VARNEL_BUILD_DIR).
#
#   build.sh                  everything: the program, the admin tool, tests, benchmarks
#   build.sh TARGET...        only those targets and what they need
#
# A new build folder uses Ninja where it is installed: with nothing to
# rebuild it answers at once, where Make runs every target's MOC step again.
# Quiet when there is nothing to do: the build's bookkeeping lines are left
# out, what it compiles and links is shown, and so is every warning and error.
# $VARNEL_JOBS sets the number of parallel jobs (default: all processors).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${VARNEL_BUILD_DIR:-$ROOT/build}"
JOBS="${VARNEL_JOBS:-$(nproc)}"

# Once configured, the build itself configures again when a CMake file changes.
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  echo "== configuring in $BUILD"
  generator=()
  if command -v ninja >/dev/null; then generator=(-G Ninja); fi
  cmake -S "$ROOT" -B "$BUILD" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# Warnings as errors when asked (CI); kept in the cache either way.
if [ -n "${VARNEL_WERROR:-}" ]; then
  cmake "$BUILD" -DVARNEL_WERROR=ON >/dev/null
fi

targets=()
for t in "$@"; do targets+=(--target "$t"); done
bookkeeping='^\[ *[0-9]+(%|/[0-9]+)\] (Built target|Automatic MOC and UIC for target|Re-checking globbed directories|Re-running CMake)'
bookkeeping+='|^(-- |ninja: no work to do|Consolidate compiler generated dependencies|Scanning dependencies of target|Re-run cmake)'
cmake --build "$BUILD" -j"$JOBS" "${targets[@]}" 2>&1 |
  { grep --line-buffered -v -E "$bookkeeping" || true; }
