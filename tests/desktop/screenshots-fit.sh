#!/usr/bin/env bash
# Every window the screenshot program opens, with the demo data, fits a 1280x800 screen under a
# window manager: its frame, title bar included, lies inside the screen's available area.
#   screenshots-fit.sh <build folder>
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
if ! command -v Xvfb >/dev/null || ! command -v openbox >/dev/null; then
  echo "[  SKIPPED ] needs Xvfb and openbox"
  exit 0
fi
out="$(mktemp -d /tmp/zz-fit.XXXXXX)"
trap 'rm -rf "$out"' EXIT
ZZ_SHOTS_PREBUILT=1 ZZ_BUILD_DIR="$1" ZZ_SCREENSHOTS_DIR="$out" ZZ_SHOTS_SCREEN=1280x800 ZZ_SHOTS_CHECK_FIT=1 \
  bash "$ROOT/scripts/screenshots.sh"
