#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang into ./build-fuzz (or $ZZ_FUZZ_BUILD_DIR)
# and runs them, each from the seeds the project's generators write.
#   scripts/fuzz.sh [SECONDS [TARGET...]]   seconds per target (default 600); all targets by default
#   ZZ_FUZZ_PARALLEL   targets run at once, one core each (default 4)
#   ZZ_FUZZ_NO_BUILD   1: run what is built, build nothing
#   ZZ_FUZZ_RUNS       stop a target once it has run this many inputs (default: time only)
# Corpora grow in $BUILD/corpus/<target>, findings land in $BUILD/findings/<target>/, and each
# run's libFuzzer output in $BUILD/logs/<target>.log (its last "#N" line counts the inputs run).
# A finding, once minimised (-minimize_crash=1), is kept in tests/fuzz/<target>/crashes/.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ZZ_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
SECONDS_EACH="${1:-600}"
shift || true
PARALLEL="${ZZ_FUZZ_PARALLEL:-4}"
ALL=(card_folder track_file flash_image logger_replies kvx_frame settings_file master_csv gis_file export_folder workbook)
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=("${ALL[@]}")

if [ "${ZZ_FUZZ_NO_BUILD:-0}" != 1 ]; then
if [ ! -f "$BUILD/build.ninja" ]; then
  # -O1 and line tables only: the usual fuzzing build, far quicker to compile than -O2 -g.
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" -DZZ_FUZZ=ON -DZZ_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$BUILD" -j "$PARALLEL" --target fuzz_seeds $(printf 'fuzz_%s ' "${TARGETS[@]}")
fi
"$BUILD/bin/fuzz_seeds" "$BUILD/seeds" >/dev/null

# The largest input tried: what the target's format needs to reach its deep paths (a flash
# image's later sectors, a card's day pages, a workbook's members), and at least the largest
# seed and 4 KB.
max_len() {
  local largest room
  largest=$(find "$BUILD/seeds/$1" -type f -printf '%s\n' | sort -n | tail -1)
  case "$1" in
    flash_image) room=$((3 * 65536)) ;;                  # three 64 KB sectors
    card_folder) room=$((256 * 1024)) ;;                 # chart pages of a few hours
    workbook | export_folder) room=$((256 * 1024)) ;;    # a package's members, a table's rows
    track_file | logger_replies) room=$((64 * 1024)) ;;  # a few thousand records or replies
    *) room=16384 ;;                                     # text: settings, masters, frames
  esac
  [ "$largest" -gt "$room" ] && room=$largest
  echo $(( room > 4096 ? room : 4096 ))
}

mkdir -p "$BUILD/logs"
run() {
  local t="$1"
  mkdir -p "$BUILD/corpus/$t" "$BUILD/findings/$t"
  # -fork keeps going after a finding (each is written to findings/), so one run sees them all.
  ( cd "$BUILD/findings/$t" &&
    QT_QPA_PLATFORM=offscreen "$BUILD/bin/fuzz_$t" "$BUILD/corpus/$t" "$BUILD/seeds/$t" \
      -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len "$t")" \
      ${ZZ_FUZZ_RUNS:+-runs=$ZZ_FUZZ_RUNS} -artifact_prefix="$BUILD/findings/$t/" >"$BUILD/logs/$t.log" 2>&1 ) || true
  local runs
  runs=$(grep -o '^#[0-9]*' "$BUILD/logs/$t.log" | tail -1 | tr -d '#')
  echo "$t: ${runs:-0} inputs, $(find "$BUILD/findings/$t" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l) findings"
}
export -f run max_len
export BUILD SECONDS_EACH ZZ_FUZZ_RUNS
printf '%s\n' "${TARGETS[@]}" | xargs -P "$PARALLEL" -I{} bash -c 'run {}'
