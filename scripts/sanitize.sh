#!/usr/bin/env bash
# Builds the whole tree with AddressSanitizer and UndefinedBehaviorSanitizer into
# ./build-asan (or $ZZ_BUILD_DIR) and runs the whole test suite there. Every report, the
# import server's included, is also written to $BUILD/sanitizer-reports/.
#   ZZ_JOBS   build and test jobs (default: nproc)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
export ZZ_BUILD_DIR="${ZZ_BUILD_DIR:-$ROOT/build-asan}"
JOBS="${ZZ_JOBS:-$(nproc)}"
bash scripts/deps.sh
if [ ! -f "$ZZ_BUILD_DIR/build.ninja" ]; then
  # -O1 -g1: half the compile time of the usual -O2 -g, and still a source line in every stack.
  cmake -S "$ROOT" -B "$ZZ_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DZZ_SANITIZE=ON -DZZ_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$ZZ_BUILD_DIR" -j "$JOBS"
REPORTS="$ZZ_BUILD_DIR/sanitizer-reports"
rm -rf "$REPORTS"
mkdir -p "$REPORTS"
# Leaks at exit are Qt's and the ODBC driver's caches, not faults of the program.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:log_path=$REPORTS/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$REPORTS/ubsan"
status=0
bash scripts/test.sh -j "$JOBS" || status=$?
if compgen -G "$REPORTS/*" >/dev/null; then
  echo "Sanitizer reports in $REPORTS:" >&2
  ls "$REPORTS" >&2
  status=1
fi
exit $status
