#!/usr/bin/env bash
# Configures and builds everything into ./build (or $ZZ_BUILD_DIR).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ZZ_BUILD_DIR:-$ROOT/build}"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# ZZ_BUILD_TARGETS (blank-separated) builds only those targets, for working on one library.
if [ -n "${ZZ_BUILD_TARGETS:-}" ]; then
  cmake --build "$BUILD" -j "$(nproc)" --target ${ZZ_BUILD_TARGETS}
else
  cmake --build "$BUILD" -j "$(nproc)"
fi
