#!/usr/bin/env bash
# Runs a test program on an X display of its own (Xvfb, 1600x1000 or $ZZ_WM_SCREEN) with the
# openbox window manager, so that the program's windows get a desktop's frames. Without Xvfb or
# openbox the program runs as it is, and its tests that need the display skip themselves.
#   under-window-manager.sh <program> [arguments...]
set -euo pipefail
program="$1"
shift
if ! command -v Xvfb >/dev/null || ! command -v openbox >/dev/null; then
  exec "$program" "$@"
fi
dir="$(mktemp -d /tmp/zz-wm.XXXXXX)"
xvfb=""
wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
# Xvfb takes a free display number itself and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 "${ZZ_WM_SCREEN:-1600x1000}x24" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$dir/display" ]; then
  cat "$dir/xvfb.log" >&2
  echo "Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' < "$dir/display")"
# The window manager's own files stay in the scratch folder. The program starts once the
# manager runs, so that its first window is framed like every other.
HOME="$dir" openbox --sm-disable --startup "touch $dir/ready" >"$dir/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 200); do
  [ -e "$dir/ready" ] && break
  kill -0 "$wm" 2>/dev/null || break
  sleep 0.05
done
if [ ! -e "$dir/ready" ]; then
  cat "$dir/openbox.log" >&2
  echo "openbox did not start" >&2
  exit 1
fi
QT_QPA_PLATFORM=xcb "$program" "$@"
