#!/usr/bin/env bash
# Sets everything up and starts the analysis program on its local database
# (a private PostgreSQL cluster in .localdb of this working copy, created on first use).
# The full schema makes a GPS-logger model database. With --classic the program runs on a
# classic-model database (memory cards) of its own instead, in .localdb-classic.
#   bash scripts/run.sh [--classic] [program arguments]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
CLASSIC=0
if [ "${1:-}" = "--classic" ]; then
  CLASSIC=1
  shift
fi
bash scripts/deps.sh
ZZ_BUILD_TARGETS="${ZZ_BUILD_TARGETS:-zizodazuda KVX demodata}" bash scripts/build.sh
BUILD="${ZZ_BUILD_DIR:-$ROOT/build}"

DBNAME=".localdb"
[ "$CLASSIC" = 1 ] && DBNAME=".localdb-classic"
DBDIR="$ROOT/$DBNAME"
# The server runs as the postgres user, who must be able to reach the folder.
if [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -x "$ROOT"; then
  DBDIR="/var/tmp/zizodazuda-${DBNAME#.}-$(echo "$ROOT" | md5sum | cut -c1-8)"
  echo "Note: $ROOT is not reachable by the postgres user; the local database lives in $DBDIR"
fi
bash scripts/pg.sh start "$DBDIR"
eval "$(bash scripts/pg.sh env "$DBDIR")"
if ! psql -h "$ZZ_PGHOST" -p "$ZZ_PGPORT" -U "$ZZ_PGUSER" -d postgres -Atc \
     "SELECT 1 FROM pg_database WHERE datname='zizodazuda'" | grep -q 1; then
  psql -q -h "$ZZ_PGHOST" -p "$ZZ_PGPORT" -U "$ZZ_PGUSER" -d postgres -v ON_ERROR_STOP=1 -c "CREATE DATABASE zizodazuda"
  psql -q -h "$ZZ_PGHOST" -p "$ZZ_PGPORT" -U "$ZZ_PGUSER" -d zizodazuda -v ON_ERROR_STOP=1 -f db/postgres/schema.sql >/dev/null
  if [ "$CLASSIC" = 1 ]; then
    # The program takes the GPS-logger model from these tables; without them it is the classic model.
    psql -q -h "$ZZ_PGHOST" -p "$ZZ_PGPORT" -U "$ZZ_PGUSER" -d zizodazuda -v ON_ERROR_STOP=1 \
      -c "DROP TABLE DeliveryResults" -c "DROP TABLE HighwayDistance" -c "DROP TABLE SupplyFuel"
    echo "Created the local database (classic model) in $DBDIR."
  else
    echo "Created the local database (GPS-logger model) in $DBDIR."
  fi
fi

export ZZ_SETTINGS_DIR="${ZZ_SETTINGS_DIR:-$DBDIR/settings}"
mkdir -p "$ZZ_SETTINGS_DIR"
# First run: point the program's login at the local database and skip the logon dialog.
SETTINGS="$ZZ_SETTINGS_DIR/ZizodAzuda.int"
if ! grep -qi '^\[AllUser\\Vantelo\\Login\]' "$SETTINGS" 2>/dev/null; then
  printf '[AllUser\\Vantelo\\Login]\r\nDSN=%s\r\nUID=%s\r\nDBN=zizodazuda\r\nDBEngine=1\r\nViewLogon=0\r\n' \
    "$ZZ_ODBC_DSN" "$ZZ_PGUSER" >> "$SETTINGS"
fi

# An empty database gets the demo: masters and the model's trips (three logger days, or three cards on the classic
# model) imported by the import server, which reads the login above. The first day is two days back, so the trip
# list's week shows them.
trips="$(psql -h "$ZZ_PGHOST" -p "$ZZ_PGPORT" -U "$ZZ_PGUSER" -d zizodazuda -Atc "SELECT COUNT(*) FROM General")"
if [ "$trips" = "0" ]; then
  echo "Importing the demo trips."
  if ! "$BUILD/bin/demodata" --first-day "$(date -d '2 days ago' +%F)"; then
    echo "The demo trips could not be imported (see above); the program starts without them." >&2
  fi
fi

if [ "$CLASSIC" = 1 ]; then
  echo "Starting on the classic-model database in $DBDIR (without --classic: the GPS-logger model)."
else
  echo "Starting on the GPS-logger model database in $DBDIR (bash scripts/run.sh --classic: the classic model)."
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting the program under Xvfb."
  exec xvfb-run -a "$BUILD/bin/zizodazuda" "$@"
fi
exec "$BUILD/bin/zizodazuda" "$@"
