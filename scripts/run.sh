#!/usr/bin/env bash
# Sets everything up and starts the analysis program on its local database
# (a private PostgreSQL cluster in .localdb of this working copy, created on first use).
# The full schema makes a GPS-logger model database. With --classic the program runs on a
# classic-model database (memory cards) of its own instead, in .localdb-classic. Both databases
# are data sources of one ODBC file ("zizodazuda" and "zizodazuda-classic"; scripts/localdb.sh),
# so the settings' database page can switch the login from one to the other.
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

if [ "$CLASSIC" = 1 ]; then
  exports="$(bash scripts/localdb.sh --classic)"
else
  exports="$(bash scripts/localdb.sh)"
fi
eval "$exports"

# An empty database gets the demo: masters and the model's trips (three logger days, or three cards on the classic
# model) imported by the import server, which reads the login. The first day is two days back, so the trip list's
# week shows them. Only while the login names this database: after a switch it names the other one.
trips="$(psql -h "$ZZ_PGHOST" -p "$ZZ_PGPORT" -U "$ZZ_PGUSER" -d zizodazuda -Atc "SELECT COUNT(*) FROM General")"
if [ "$trips" = "0" ] && [ "$ZZ_LOGIN_DSN" = "$ZZ_ODBC_DSN" ]; then
  echo "Importing the demo trips."
  if ! "$BUILD/bin/demodata" --first-day "$(date -d '2 days ago' +%F)"; then
    echo "The demo trips could not be imported (see above); the program starts without them." >&2
  fi
fi

if [ "$CLASSIC" = 1 ]; then
  echo "Starting with the settings in $ZZ_SETTINGS_DIR (without --classic: those of the GPS-logger model's database)."
else
  echo "Starting with the settings in $ZZ_SETTINGS_DIR (bash scripts/run.sh --classic: those of the classic model's database)."
fi
echo "The login's data source: \"$ZZ_LOGIN_DSN\" (\"zizodazuda\": GPS-logger model, \"zizodazuda-classic\": classic model)."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting the program under Xvfb."
  exec xvfb-run -a "$BUILD/bin/zizodazuda" "$@"
fi
exec "$BUILD/bin/zizodazuda" "$@"
