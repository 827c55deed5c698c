#!/usr/bin/env bash
# Starts the local database of one model (a private PostgreSQL cluster, created on first use)
# and prints the shell exports with which the programs use it; run.sh evals them.
#   eval "$(bash scripts/localdb.sh [--classic])"
# The GPS-logger model lives in .localdb, the classic model (memory cards) in .localdb-classic
# of the working copy, or of the folder ZZ_LOCALDB_ROOT names. Both are data sources of the one
# ODBC file the programs read, .localdb-odbc/odbc.ini: "zizodazuda" is the GPS-logger model's
# database and "zizodazuda-classic" the classic model's, so the settings' database page can
# switch between them. Entries of other data sources in that file are kept.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BASE="${ZZ_LOCALDB_ROOT:-$ROOT}"
CLASSIC=0
[ "${1:-}" = "--classic" ] && CLASSIC=1
ODBCDIR="$BASE/.localdb-odbc"

# The cluster folder of a model (.localdb or .localdb-classic). The server runs as the postgres
# user, who must be able to reach it.
cluster_dir() {
  if [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -x "$BASE"; then
    echo "/var/tmp/zizodazuda-${1#.}-$(echo "$BASE" | md5sum | cut -c1-8)"
  else
    echo "$BASE/$1"
  fi
}

# Replaces (or adds) the section [$2] of the INI file $1 with the lines $3, leaving the other
# sections as they are.
set_section() {
  local file="$1" name="$2" body="$3" tmp
  tmp="$(mktemp "$file.XXXXXX")"
  touch "$file"
  awk -v name="$name" -v body="$body" '
    function header(line,   s) { s = line; sub(/^[ \t]*\[/, "", s); sub(/\][ \t\r]*$/, "", s); return tolower(s) }
    /^[ \t]*\[/ {
      skip = (header($0) == tolower(name))
      if (skip) { print "[" name "]"; print body; print ""; done = 1; next }
    }
    !skip
    END { if (!done) { print "[" name "]"; print body; print "" } }' "$file" > "$tmp"
  chmod 644 "$tmp"
  mv "$tmp" "$file"
}

# Registers the database of the cluster in folder $2 as data source $1.
register() {
  set_section "$ODBCDIR/odbc.ini" "$1" "Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$(bash "$ROOT/scripts/pg.sh" port "$2")
Database=zizodazuda
Username=zz
ByteaAsLongVarBinary=1
MaxLongVarcharSize=1048576"
}

if [ "$CLASSIC" = 1 ]; then
  NAME=.localdb-classic DSN=zizodazuda-classic OTHER=.localdb OTHER_DSN=zizodazuda
else
  NAME=.localdb DSN=zizodazuda OTHER=.localdb-classic OTHER_DSN=zizodazuda-classic
fi
DBDIR="$(cluster_dir "$NAME")"
[ "$DBDIR" = "$BASE/$NAME" ] ||
  echo "Note: $BASE is not reachable by the postgres user; the local database lives in $DBDIR" >&2
bash "$ROOT/scripts/pg.sh" start "$DBDIR"
eval "$(bash "$ROOT/scripts/pg.sh" env "$DBDIR")"
if ! psql -h "$ZZ_PGHOST" -p "$ZZ_PGPORT" -U "$ZZ_PGUSER" -d postgres -Atc \
     "SELECT 1 FROM pg_database WHERE datname='zizodazuda'" | grep -q 1; then
  psql -q -h "$ZZ_PGHOST" -p "$ZZ_PGPORT" -U "$ZZ_PGUSER" -d postgres -v ON_ERROR_STOP=1 -c "CREATE DATABASE zizodazuda" >&2
  psql -q -h "$ZZ_PGHOST" -p "$ZZ_PGPORT" -U "$ZZ_PGUSER" -d zizodazuda -v ON_ERROR_STOP=1 \
    -f "$ROOT/db/postgres/schema.sql" >/dev/null
  if [ "$CLASSIC" = 1 ]; then
    # The program takes the GPS-logger model from these tables; without them it is the classic model.
    psql -q -h "$ZZ_PGHOST" -p "$ZZ_PGPORT" -U "$ZZ_PGUSER" -d zizodazuda -v ON_ERROR_STOP=1 \
      -c "DROP TABLE DeliveryResults" -c "DROP TABLE HighwayDistance" -c "DROP TABLE SupplyFuel" >&2
    echo "Created the local database (classic model) in $DBDIR." >&2
  else
    echo "Created the local database (GPS-logger model) in $DBDIR." >&2
  fi
fi

# The one data-source file: this model's database, and the other model's when it was created
# (started too, so that a switch to it finds it running).
mkdir -p "$ODBCDIR"
set_section "$ODBCDIR/odbcinst.ini" "PostgreSQL Unicode" "Description=PostgreSQL ODBC driver (Unicode version)
Driver=$(bash "$ROOT/scripts/pg.sh" driver)"
register "$DSN" "$DBDIR"
OTHERDIR="$(cluster_dir "$OTHER")"
if [ -f "$OTHERDIR/data/PG_VERSION" ]; then
  bash "$ROOT/scripts/pg.sh" start "$OTHERDIR"
  register "$OTHER_DSN" "$OTHERDIR"
else
  echo "Data source \"$OTHER_DSN\" appears once bash scripts/run.sh $([ "$CLASSIC" = 1 ] || echo '--classic ')has created its database." >&2
fi

SETTINGS_DIR="${ZZ_SETTINGS_DIR:-$DBDIR/settings}"
mkdir -p "$SETTINGS_DIR"
SETTINGS="$SETTINGS_DIR/ZizodAzuda.int"
# The login's data source (DSN of [AllUser\Vantelo\Login]), empty without one.
login_dsn() {
  [ -f "$SETTINGS" ] || return 0
  awk '/^[ \t]*\[/ { s = tolower($0); gsub(/[ \t\r]/, "", s); inlogin = (s == "[alluser\\vantelo\\login]"); next }
       inlogin && tolower($0) ~ /^[ \t]*dsn[ \t]*=/ { v = $0; sub(/^[^=]*=[ \t]*/, "", v); sub(/[ \t\r]+$/, "", v); print v; exit }' "$SETTINGS"
}
if ! grep -qi '^\[AllUser\\Vantelo\\Login\]' "$SETTINGS" 2>/dev/null; then
  # First run: point the program's login at this database and skip the logon dialog.
  printf '[AllUser\\Vantelo\\Login]\r\nDSN=%s\r\nUID=%s\r\nDBN=zizodazuda\r\nDBEngine=1\r\nViewLogon=0\r\n' \
    "$DSN" "$ZZ_PGUSER" >> "$SETTINGS"
elif [ "$CLASSIC" = 1 ] && [ ! -f "$DBDIR/odbc-name" ] && [ "$(login_dsn)" = zizodazuda ]; then
  # A classic database made before the two had names of their own was "zizodazuda" too.
  sed -i 's/^DSN=zizodazuda\r$/DSN=zizodazuda-classic\r/' "$SETTINGS"
fi
echo "$DSN" > "$DBDIR/odbc-name"

echo "export ODBCSYSINI='$ODBCDIR' ODBCINI='$ODBCDIR/odbc.ini'"
echo "export ZZ_PGHOST=$ZZ_PGHOST ZZ_PGPORT=$ZZ_PGPORT ZZ_PGUSER=$ZZ_PGUSER ZZ_ODBC_DSN=$DSN"
echo "export ZZ_SETTINGS_DIR='$SETTINGS_DIR' ZZ_LOCALDB_DIR='$DBDIR' ZZ_LOGIN_DSN='$(login_dsn)'"
echo "export PATH='$(dirname "$(command -v psql)")':\"\$PATH\""
