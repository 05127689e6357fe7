#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit and end-to-end tests
# through CTest; then the unit tests and the bridge, guard and connection end-to-end tests
# in an AddressSanitizer/UBSan build, and the threaded parts in a ThreadSanitizer build
# (scripts/test-sanitizers.sh); then every fuzzer for a bounded time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELOMIR_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
# On a CI machine (as root) the package test also installs the .deb and removes it again.
if [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ]; then export VELOMIR_TEST_INSTALL_DEB=1; fi
"$root/scripts/build.sh" -DVELOMIR_BUILD_TESTS=ON
ctest --test-dir "$build" --output-on-failure -j2 --timeout 300
"$root/scripts/test-sanitizers.sh" "$build"
"$root/scripts/fuzz.sh" "$build-fuzz"
