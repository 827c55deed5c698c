#!/usr/bin/env bash
# Sets everything up and starts the analysis program on its local database
# (a private PostgreSQL cluster in .localdb of this working copy, created on first use).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
bash scripts/deps.sh
ZZ_BUILD_TARGETS="${ZZ_BUILD_TARGETS:-zizodazuda KVX demodata}" bash scripts/build.sh
BUILD="${ZZ_BUILD_DIR:-$ROOT/build}"

DBDIR="$ROOT/.localdb"
# The server runs as the postgres user, who must be able to reach the folder.
if [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -x "$ROOT"; then
  DBDIR="/var/tmp/zizodazuda-localdb-$(echo "$ROOT" | md5sum | cut -c1-8)"
  echo "Note: $ROOT is not reachable by the postgres user; the local database lives in $DBDIR"
fi
bash scripts/pg.sh start "$DBDIR"
eval "$(bash scripts/pg.sh env "$DBDIR")"
if ! psql -h "$ZZ_PGHOST" -p "$ZZ_PGPORT" -U "$ZZ_PGUSER" -d postgres -Atc \
     "SELECT 1 FROM pg_database WHERE datname='zizodazuda'" | grep -q 1; then
  psql -q -h "$ZZ_PGHOST" -p "$ZZ_PGPORT" -U "$ZZ_PGUSER" -d postgres -v ON_ERROR_STOP=1 -c "CREATE DATABASE zizodazuda"
  psql -q -h "$ZZ_PGHOST" -p "$ZZ_PGPORT" -U "$ZZ_PGUSER" -d zizodazuda -v ON_ERROR_STOP=1 -f db/postgres/schema.sql >/dev/null
  echo "Created the local database."
fi

export ZZ_SETTINGS_DIR="${ZZ_SETTINGS_DIR:-$DBDIR/settings}"
mkdir -p "$ZZ_SETTINGS_DIR"
# First run: point the program's login at the local database and skip the logon dialog.
SETTINGS="$ZZ_SETTINGS_DIR/ZizodAzuda.int"
if ! grep -qi '^\[AllUser\\Vantelo\\Login\]' "$SETTINGS" 2>/dev/null; then
  printf '[AllUser\\Vantelo\\Login]\r\nDSN=%s\r\nUID=%s\r\nDBN=zizodazuda\r\nDBEngine=1\r\nViewLogon=0\r\n' \
    "$ZZ_ODBC_DSN" "$ZZ_PGUSER" >> "$SETTINGS"
fi

# An empty database gets the demo: masters, three cards and a logger track imported by the import server, which
# reads the login above. The first day is two days back, so the trip list's week shows them.
trips="$(psql -h "$ZZ_PGHOST" -p "$ZZ_PGPORT" -U "$ZZ_PGUSER" -d zizodazuda -Atc "SELECT COUNT(*) FROM General")"
if [ "$trips" = "0" ]; then
  echo "Importing the demo trips."
  if ! "$BUILD/bin/demodata" --first-day "$(date -d '2 days ago' +%F)"; then
    echo "The demo trips could not be imported (see above); the program starts without them." >&2
  fi
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting the program under Xvfb."
  exec xvfb-run -a "$BUILD/bin/zizodazuda" "$@"
fi
exec "$BUILD/bin/zizodazuda" "$@"
