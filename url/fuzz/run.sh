#!/usr/bin/env bash
# Builds the URL fuzzers with clang (ASan + UBSan + libFuzzer) in a build folder of their own
# and runs each one for a bounded time on a seed corpus written from the WPT data.
#
#   url/fuzz/run.sh [build-dir]          default build dir: <repo>/../build-url-fuzz
#   VELOMIR_FUZZ_SECONDS=60              time per fuzzer
#   VELOMIR_WPT_DIR=<repo>/../shared/wpt WPT data for the seeds
#   VELOMIR_FUZZ_JOBS=2                  parallel compile jobs
#
# Exits non-zero when a fuzzer finds a crash, a leak, undefined behaviour or a timeout; the
# reproducer is left in <build-dir>/url/fuzz/artifacts/.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="${1:-$repo/../build-url-fuzz}"
seconds="${VELOMIR_FUZZ_SECONDS:-60}"
# A fixed seed and a bound on the runs make a run repeatable: the same inputs in the
# same order on every machine, a slower one stopping earlier on the same road.
seed="${VELOMIR_FUZZ_SEED:-1}"
runs="${VELOMIR_FUZZ_RUNS:-100000}"
wpt_dir="${VELOMIR_WPT_DIR:-$repo/../shared/wpt}"
jobs="${VELOMIR_FUZZ_JOBS:-2}"

CC=clang CXX=clang++ cmake -S "$repo" -B "$build_dir" -DVELOMIR_URL_ONLY=ON \
  -DVELOMIR_BUILD_FUZZERS=ON -DVELOMIR_BUILD_TESTS=OFF -DVELOMIR_BUILD_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target url_fuzzers -j "$jobs"

fuzz_dir="$build_dir/url/fuzz"
"$fuzz_dir/url_fuzz_seed_writer" "$wpt_dir" "$fuzz_dir/seeds"
"$fuzz_dir/url_pattern_fuzz_seed_writer" "$wpt_dir" "$fuzz_dir/seeds"
mkdir -p "$fuzz_dir/artifacts"

status=0
for fuzzer in "$fuzz_dir"/*_fuzzer; do
  name="$(basename "$fuzzer")"
  corpus="$fuzz_dir/corpus/$name"
  seeds="$fuzz_dir/seeds/$name"
  mkdir -p "$corpus" "$seeds"
  echo "== $name for ${seconds}s"
  if ! "$fuzzer" -seed="$seed" -runs="$runs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -dict="$repo/url/fuzz/url.dict" -print_final_stats=1 \
      -artifact_prefix="$fuzz_dir/artifacts/$name-" "$corpus" "$seeds"; then
    echo "== $name FAILED (reproducer in $fuzz_dir/artifacts/)" >&2
    status=1
  fi
done
exit "$status"
