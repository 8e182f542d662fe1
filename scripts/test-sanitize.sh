#!/usr/bin/env bash
# Installs what is missing, builds Varnel with AddressSanitizer and UBSan into
# build-sanitize/ (or $VARNEL_SANITIZE_BUILD_DIR) and runs every test there.
# Any sanitizer report fails the test that caused it.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
bash "$ROOT/scripts/deps.sh"
BUILD="${VARNEL_SANITIZE_BUILD_DIR:-$ROOT/build-sanitize}"
echo "== configuring the sanitizer build in $BUILD"
# A new build folder uses Ninja where it is installed; an existing one keeps its generator.
generator=()
if [ ! -f "$BUILD/CMakeCache.txt" ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
werror=OFF; [ -n "${VARNEL_WERROR:-}" ] && werror=ON
cmake -S "$ROOT" -B "$BUILD" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DVARNEL_SANITIZE=ON \
  -DVARNEL_WERROR="$werror" >/dev/null
echo "== building"
cmake --build "$BUILD" -j"${VARNEL_JOBS:-$(nproc)}"
echo "== running tests under AddressSanitizer and UBSan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan-qt.supp:print_suppressions=0"
cd "$BUILD" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
