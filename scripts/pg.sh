#!/usr/bin/env bash
# A private PostgreSQL cluster in a folder of our own, run as a non-root user.
#   pg.sh start DIR   create (first time) and start; prints nothing
#   pg.sh stop DIR    stop it
#   pg.sh port DIR    the port it listens on
#   pg.sh env DIR     shell exports for the tests and the programs (ODBC files included)
#   pg.sh driver      the PostgreSQL ODBC driver's library
# The cluster listens on 127.0.0.1 only, on a free port chosen when it is created.
set -euo pipefail
cmd="${1:?command}"; DIR="${2:-}"
[ "$cmd" = driver ] || [ -n "$DIR" ] || { echo "pg.sh $cmd: folder missing" >&2; exit 2; }
PGBIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
[ -n "$PGBIN" ] || { echo "PostgreSQL server binaries not found" >&2; exit 1; }
PGUSER_DB=zz

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# Below the kernel's range of ports for outgoing connections, where a client's socket could
# hold the port a moment after it was found free.
free_port() {
  local p low=32768
  read -r low _ < /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
  [ "$low" -gt 20000 ] || low=60000
  for _ in $(seq 1 200); do
    p=$(( 20000 + RANDOM % (low - 20000) ))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"; return 0
    fi
  done
  return 1
}

driver_path() {
  local d
  for d in /usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so /usr/lib/aarch64-linux-gnu/odbc/psqlodbcw.so \
           $(dpkg -L odbc-postgresql 2>/dev/null | grep 'psqlodbcw.so$' || true); do
    [ -f "$d" ] && { echo "$d"; return 0; }
  done
  echo psqlodbcw.so
}

write_odbc() {
  local port="$1"
  cat > "$DIR/odbcinst.ini" <<INI
[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode version)
Driver=$(driver_path)
INI
  cat > "$DIR/odbc.ini" <<INI
[zizodazuda]
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$port
Database=zizodazuda
Username=$PGUSER_DB
ByteaAsLongVarBinary=1
MaxLongVarcharSize=1048576
INI
}

case "$cmd" in
  start)
    mkdir -p "$DIR"
    DIR="$(cd "$DIR" && pwd)"
    if [ ! -f "$DIR/data/PG_VERSION" ]; then
      mkdir -p "$DIR/data" "$DIR/sock"
      [ "$(id -u)" -eq 0 ] && chown postgres: "$DIR/data" "$DIR/sock" && chmod 755 "$DIR"
      as_owner "$PGBIN/initdb" -D "$DIR/data" -U "$PGUSER_DB" --auth=trust -E UTF8 --no-locale >"$DIR/initdb.log" 2>&1 \
        || { cat "$DIR/initdb.log" >&2; exit 1; }
      free_port > "$DIR/port"
    fi
    if ! as_owner "$PGBIN/pg_ctl" -D "$DIR/data" status >/dev/null 2>&1; then
      # Clusters started at once by tests running in parallel may find the same port free:
      # the one that loses takes another.
      for attempt in 1 2 3 4 5; do
        port="$(cat "$DIR/port")"
        write_odbc "$port"
        as_owner "$PGBIN/pg_ctl" -D "$DIR/data" -w -t 60 -l "$DIR/data/server.log" \
          -o "-p $port -k $DIR/sock -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
          start >/dev/null 2>&1 && break
        if [ "$attempt" -lt 5 ] && grep -q "Address already in use" "$DIR/data/server.log"; then
          free_port > "$DIR/port"
          continue
        fi
        cat "$DIR/data/server.log" >&2
        exit 1
      done
    else
      write_odbc "$(cat "$DIR/port")"
    fi
    ;;
  stop)
    if [ -f "$DIR/data/PG_VERSION" ]; then
      as_owner "$PGBIN/pg_ctl" -D "$DIR/data" -m fast -w stop >/dev/null 2>&1 || true
    fi
    ;;
  port)
    cat "$DIR/port"
    ;;
  env)
    DIR="$(cd "$DIR" && pwd)"
    port="$(cat "$DIR/port")"
    echo "export ODBCSYSINI='$DIR' ODBCINI='$DIR/odbc.ini'"
    echo "export ZZ_PGHOST=127.0.0.1 ZZ_PGPORT=$port ZZ_PGUSER=$PGUSER_DB ZZ_ODBC_DSN=zizodazuda"
    echo "export PATH='$PGBIN':\"\$PATH\""
    ;;
  driver)
    driver_path
    ;;
  *)
    echo "unknown command $cmd" >&2; exit 2;;
esac
