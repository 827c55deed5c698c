#!/usr/bin/env bash
# Configures and builds everything into ./build (or $ZZ_BUILD_DIR).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ZZ_BUILD_DIR:-$ROOT/build}"
# ccache takes paths relative to the working copy, so a fresh clone in another folder reuses
# what an earlier build of the same sources compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# ZZ_BUILD_TARGETS (blank-separated) builds only those targets, for working on one library;
# ZZ_JOBS caps the parallel jobs (default: one per core).
if [ -n "${ZZ_BUILD_TARGETS:-}" ]; then
  cmake --build "$BUILD" -j "${ZZ_JOBS:-$(nproc)}" --target ${ZZ_BUILD_TARGETS}
else
  cmake --build "$BUILD" -j "${ZZ_JOBS:-$(nproc)}"
fi
