#!/usr/bin/env bash
# Sets everything up and runs the whole test suite against a throw-away PostgreSQL cluster.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
bash scripts/deps.sh
# A second set-up must find nothing left to install, so it never calls the package manager.
bash scripts/deps.sh --check
bash scripts/build.sh
BUILD="${ZZ_BUILD_DIR:-$ROOT/build}"

PGDIR="$(mktemp -d /tmp/zz-testdb.XXXXXX)"
cleanup() {
  bash "$ROOT/scripts/pg.sh" stop "$PGDIR" || true
  rm -rf "$PGDIR"
}
trap cleanup EXIT
bash scripts/pg.sh start "$PGDIR"
eval "$(bash scripts/pg.sh env "$PGDIR")"

# The template every test database is copied from.
export ZZ_TEST_TEMPLATE=zz_template
psql -q -h "$ZZ_PGHOST" -p "$ZZ_PGPORT" -U "$ZZ_PGUSER" -d postgres -v ON_ERROR_STOP=1 \
  -c "CREATE DATABASE $ZZ_TEST_TEMPLATE"
psql -q -h "$ZZ_PGHOST" -p "$ZZ_PGPORT" -U "$ZZ_PGUSER" -d "$ZZ_TEST_TEMPLATE" -v ON_ERROR_STOP=1 \
  -f db/postgres/schema.sql >/dev/null
export ZZ_TEST_SCRATCH="$PGDIR/scratch"
mkdir -p "$ZZ_TEST_SCRATCH"
export QT_QPA_PLATFORM=offscreen

ctest --test-dir "$BUILD" -j "$(nproc)" --output-on-failure "$@"
