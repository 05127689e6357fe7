#!/usr/bin/env bash
# Runs tests again in sanitized builds of their own (build-asan/, build-tsan/ beside the
# main build), for faults that a plain build lets pass silently:
#   AddressSanitizer + UndefinedBehaviorSanitizer: every unit test, and the end-to-end
#     tests of the script bridge, the navigation guard and the connection (the velomir
#     binary instrumented; the engine's own helper processes run as installed);
#   ThreadSanitizer: the task pool, the responder, connect (and its shared attempts) and
#     the server probe.
#
#   scripts/test-sanitizers.sh [build-dir]    default: build (the sanitized trees go beside it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${VELOMIR_BUILD_DIR:-$root/build}}

# GLib and GTK keep one-time allocations until exit: no leak reports. Any other finding
# ends the test that caused it.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
VELOMIR_BUILD_DIR="$build-asan" VELOMIR_BUILD_TYPE=RelWithDebInfo "$root/scripts/build.sh" \
  -DVELOMIR_SANITIZE=address -DVELOMIR_BUILD_TESTS=ON -DVELOMIR_BUILD_BENCHMARKS=OFF
ctest --test-dir "$build-asan" --output-on-failure -j2 --timeout 300 -LE 'e2e|packaging'
ctest --test-dir "$build-asan" --output-on-failure -j2 --timeout 300 -L e2e \
  -R '^(Bridge|BridgeAttack|Connect|Links|Navigation|ScriptNavigation|FailedLoad|Recovery|Ipv6Server)\.'

echo "== ThreadSanitizer"
cmake -S "$root" -B "$build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOMIR_SANITIZE=thread \
  -DVELOMIR_BUILD_TESTS=ON -DVELOMIR_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build-tsan" -j"$(nproc)" \
  --target velomir_shell_core_test velomir_connect_core_test velomir_app_test
ctest --test-dir "$build-tsan" --output-on-failure -j2 --timeout 300 \
  -R '(TaskPool|Responder|RecordConnection|ConnectOnTheShell|ConnectionAttempts|ConnectAtStart|ServerProbe|DiscoverServer|ProbeBodyLimit|ProbeOutcome)'
