#!/usr/bin/env bash
# Runs every libFuzzer target for a bounded time: the URL fuzzers (url/fuzz/run.sh), then
# the fuzzers of the other parsers of outside input, each on the seeds kept beside it:
# the script bridge's request parser, the top-frame channel's session and the isolation
# of page titles (shell/fuzz), and the server answer (app/fuzz).
#
#   scripts/fuzz.sh [build-dir]          default build dir: <repo>/../build-url-fuzz
#   VELOMIR_FUZZ_SECONDS=30              time per fuzzer, at most
#   VELOMIR_FUZZ_RUNS=100000             inputs per fuzzer, at most
#   VELOMIR_FUZZ_SEED=1                  the seed: a run is repeatable, on any machine
#   VELOMIR_FUZZ_JOBS=2                  parallel compile jobs
#
# Exits non-zero when a fuzzer finds a crash, a leak, undefined behaviour or a timeout; the
# reproducer is left in <build-dir>/<folder>/artifacts/.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$repo/../build-url-fuzz}"
export VELOMIR_FUZZ_SECONDS="${VELOMIR_FUZZ_SECONDS:-30}"
jobs="${VELOMIR_FUZZ_JOBS:-2}"

status=0
"$repo/url/fuzz/run.sh" "$build_dir" || status=1

cmake --build "$build_dir" --target ipc_request_fuzzer top_frame_session_fuzzer page_text_fuzzer server_answer_fuzzer -j "$jobs"

# fuzzer name, folder (source and build), dictionary or "".
targets=(
  "ipc_request_fuzzer shell/fuzz shell/fuzz/ipc.dict"
  "top_frame_session_fuzzer shell/fuzz shell/fuzz/top_frame.dict"
  "page_text_fuzzer shell/fuzz shell/fuzz/page_text.dict"
  "server_answer_fuzzer app/fuzz "
)
for target in "${targets[@]}"; do
  read -r name folder dict <<<"$target"
  out="$build_dir/$folder"
  corpus="$out/corpus/$name"
  mkdir -p "$corpus" "$out/artifacts"
  args=(-seed="${VELOMIR_FUZZ_SEED:-1}" -runs="${VELOMIR_FUZZ_RUNS:-100000}"
        -max_total_time="$VELOMIR_FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$out/artifacts/$name-")
  if [ -n "$dict" ]; then args+=(-dict="$repo/$dict"); fi
  echo "== $name for ${VELOMIR_FUZZ_SECONDS}s"
  if ! "$out/$name" "${args[@]}" "$corpus" "$repo/$folder/seeds/$name"; then
    echo "== $name FAILED (reproducer in $out/artifacts/)" >&2
    status=1
  fi
done
exit "$status"
