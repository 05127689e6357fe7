#!/usr/bin/env bash
# Configures and builds VeloMir into build/ (or $VELOMIR_BUILD_DIR), optimised and without
# debug information unless VELOMIR_BUILD_TYPE says otherwise (e.g. RelWithDebInfo).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELOMIR_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=${VELOMIR_BUILD_TYPE:-Release} "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
