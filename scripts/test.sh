#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit and end-to-end tests
# through CTest, then the URL fuzzers for a bounded time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELOMIR_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DVELOMIR_BUILD_TESTS=ON
ctest --test-dir "$build" --output-on-failure -j2 --timeout 300
"$root/url/fuzz/run.sh" "$build-fuzz" "${VELOMIR_FUZZ_SECONDS:-60}"
