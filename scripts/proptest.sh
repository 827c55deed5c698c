#!/usr/bin/env bash
# Runs the readers' property tests (tests/proptest) with many random cases: random intact cards,
# random damage, each trip checked against the truth the generator made and against its intact
# twin; then a share of random cards and logger tracks through the import server (KVX) and the
# recalculation.
#   scripts/proptest.sh [COUNT] [SEED]
# COUNT (default 100000) cases in all, shared among the properties; SEED (default: random) makes
# a run repeatable. KVX_COUNT (default COUNT/500, 0 to skip) cases go through KVX, half of them
# cards and half logger tracks, on the test cluster of the environment (ZZ_PGHOST ...) or on one
# started for the run in a scratch folder.
# Two properties run at a time (ZZ_JOBS to change). ZZ_PROPTEST_ALL=1 reports
# the checks the readers do not pass yet too (tests/proptest/KnownFailures.cpp); PROPERTIES
# narrows the run ("CardDamage.Drop LoggerDamage.Gap"). Every shrunk failure is printed as the
# C++ of its case and collected in build/proptest-found.txt: add it to
# tests/fixtures/ReaderDamageCases*.cpp (the file of what its damage is about), which the
# fixture test and the fuzz corpus replay.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ZZ_BUILD_DIR:-$ROOT/build}"
COUNT="${1:-100000}"
SEED="${2:-$RANDOM$RANDOM}"
JOBS="${ZZ_JOBS:-2}"
BIN="$BUILD/bin/test_proptest"
[ -x "$BIN" ] || ZZ_BUILD_TARGETS=test_proptest bash "$ROOT/scripts/build.sh"
PROPS=(${PROPERTIES:-$("$BIN" --gtest_list_tests --gtest_filter='CardDamage.*:LoggerDamage.*' |
  awk '/^[A-Za-z]/ { suite = $1 } /^  [A-Za-z]/ { print suite $1 }')})
PER=$(( (COUNT + ${#PROPS[@]} - 1) / ${#PROPS[@]} ))
OUT="$(mktemp -d)"
SETTINGS="$(mktemp -d)"
trap 'rm -rf "$OUT" "$SETTINGS"' EXIT
echo "${#PROPS[@]} properties, $PER cases each, seed $SEED"
printf '%s\n' "${PROPS[@]}" | xargs -P "$JOBS" -I{} sh -c \
  'RC_PARAMS="seed='"$SEED"' max_success='"$PER"'" ZZ_SETTINGS_DIR="'"$SETTINGS"'" "'"$BIN"'" --gtest_filter={} > "'"$OUT"'/{}.log" 2>&1; echo "{} $?" >> "'"$OUT"'/status"'
FOUND="$BUILD/proptest-found.txt"
: > "$FOUND"
failed=0
while read -r prop rc; do
  if [ "$rc" = 0 ]; then
    echo "passed  $prop"
  else
    failed=1
    echo "FAILED  $prop"
    # The reason and the shrunk case, as RC_FAIL printed them.
    sed -n '/^RC_FAIL/,/^Log:/p' "$OUT/$prop.log" | sed '1,2d;$d' | tee -a "$FOUND"
    echo "// property $prop, seed $SEED" >> "$FOUND"
  fi
done < <(sort "$OUT/status")
[ "$failed" = 0 ] || echo "shrunk cases: $FOUND"

KVX_COUNT="${KVX_COUNT:-$(( COUNT / 500 ))}"
if [ "$KVX_COUNT" -gt 0 ]; then
  if [ -z "${ZZ_PGHOST:-}" ]; then
    DB="$(mktemp -d)"
    eval "$(bash "$ROOT/scripts/dev-db.sh" "$DB")"
    trap 'bash "$ROOT/scripts/pg.sh" stop "$DB" >/dev/null 2>&1; rm -rf "$OUT" "$SETTINGS" "$DB"' EXIT
  fi
  echo "$KVX_COUNT random cases through KVX, seed $SEED"
  for suite in DamagedCardKvxTest DamagedLoggerKvxTest; do
    if [ "$suite" = DamagedCardKvxTest ]; then n=$(( (KVX_COUNT + 1) / 2 )); else n=$(( KVX_COUNT / 2 )); fi
    [ "$n" -gt 0 ] || continue
    if ZZ_KVX_CASES="$n" ZZ_KVX_SEED="$SEED" ZZ_SETTINGS_DIR="$SETTINGS" "$BIN" \
         --gtest_filter="$suite.*" > "$OUT/$suite.log" 2>&1; then
      echo "passed  $suite ($n cases)"
    else
      failed=1
      echo "FAILED  $suite ($n cases)"
      grep -B2 -A12 'Failure' "$OUT/$suite.log" | head -80
    fi
  done
fi
exit "$failed"
