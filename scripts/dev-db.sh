#!/usr/bin/env bash
# For working on one part: starts (or reuses) a private test cluster in DIR, rebuilds its
# template database from db/postgres/schema.sql, and prints the exports the tests need.
#   eval "$(bash scripts/dev-db.sh /tmp/zz-mine)"; ./build/bin/test_core
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DIR="${1:?folder}"
bash "$ROOT/scripts/pg.sh" start "$DIR" >&2
eval "$(bash "$ROOT/scripts/pg.sh" env "$DIR")"
psql -q -h "$ZZ_PGHOST" -p "$ZZ_PGPORT" -U "$ZZ_PGUSER" -d postgres -v ON_ERROR_STOP=1 \
  -c "DROP DATABASE IF EXISTS zz_template WITH (FORCE)" -c "CREATE DATABASE zz_template" >&2
psql -q -h "$ZZ_PGHOST" -p "$ZZ_PGPORT" -U "$ZZ_PGUSER" -d zz_template -v ON_ERROR_STOP=1 \
  -f "$ROOT/db/postgres/schema.sql" >/dev/null
mkdir -p "$DIR/scratch"
bash "$ROOT/scripts/pg.sh" env "$DIR"
echo "export ZZ_TEST_TEMPLATE=zz_template ZZ_TEST_SCRATCH='$DIR/scratch' QT_QPA_PLATFORM=offscreen"
