#!/usr/bin/env bash
# Builds the benchmarks when needed, runs them all and prints a summary table.
# Each benchmark measures VeloMir and its reference in the same run, on one virtual
# display; their full output is kept in $build/bench-results/.
#
#   bench/run.sh [--runs N] [--warmup N] [--idle-ms N] [--calls N] [--chromium-only 1]
#
# VELOMIR_BUILD_DIR picks the build folder (default build/); VELOMIR_BENCH_BINARY
# measures another velomir binary against the same references, and VELOMIR_BENCH_BASELINE
# runs a second one on the Chromium engine in the same rounds (a change against what it
# changes). --chromium-only 1 leaves the launch benchmark's WebKitGTK contenders out. With Chromium installed,
# velomir_connect_bench also runs VeloMir on its Chromium engine beside Chromium's app
# mode, over loopback and over HTTPS with a 40 ms round trip (that part needs openssl and
# NSS's certutil, Debian's libnss3-tools, and says so when they are missing). On a shared
# machine pin the run to idle cores: taskset -c 11,12 bench/run.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELOMIR_BUILD_DIR:-$root/build}
benches=(velomir_startup_bench velomir_bridge_roundtrip_bench velomir_connect_bench velomir_download_bench)

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake -S "$root" -B "$build" -DVELOMIR_BUILD_TESTS=ON -DVELOMIR_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j"${VELOMIR_BUILD_JOBS:-2}" --target "${benches[@]}"

results=$build/bench-results
mkdir -p "$results"
status=0
for bench in "${benches[@]}"; do
  echo
  echo "=== $bench"
  if ! "$build/bench/$bench" "$@" 2>"$results/$bench.err" | tee "$results/$bench.txt"; then
    echo "$bench failed; see $results/$bench.err" >&2
    status=1
  fi
done

echo
echo "=== Summary ($(date -u '+%Y-%m-%d %H:%M UTC'))"
for bench in "${benches[@]}"; do cat "$results/$bench.txt" 2>/dev/null || true; done | sed -n 's/^SUMMARY\t//p' |
  awk -F'\t' '
    BEGIN { n = 0; w[1] = length("figure"); w[2] = length("velomir"); w[3] = length("reference") }
    { n++; for (i = 1; i <= 4; i++) { cell[n, i] = $i; if (i < 4 && length($i) > w[i]) w[i] = length($i) } }
    END {
      fmt = "%-" w[1] "s  %" w[2] "s  %" w[3] "s  %s\n"
      printf fmt, "figure", "velomir", "reference", "note"
      for (r = 1; r <= n; r++) printf fmt, cell[r, 1], cell[r, 2], cell[r, 3], cell[r, 4]
    }'
exit $status
