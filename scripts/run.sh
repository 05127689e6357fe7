#!/usr/bin/env bash
# Installs what is missing, builds, and starts VeloMir.
# Without VELOMIR_SERVER, the demo server is started on 127.0.0.1 first and VeloMir
# connects to it. Without a display, VeloMir runs on a virtual one and a screenshot of
# its window is saved.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELOMIR_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DVELOMIR_BUILD_TESTS=OFF -DVELOMIR_BUILD_BENCHMARKS=OFF

cleanup=()
trap 'for pid in "${cleanup[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT

if [ -z "${VELOMIR_SERVER+set}" ]; then
  out=$(mktemp)
  "$build/demo/velomir-demo-server" --host 127.0.0.1 --port 0 >"$out" &
  cleanup+=($!)
  for _ in $(seq 100); do grep -q "listening on" "$out" && break; sleep 0.1; done
  export VELOMIR_SERVER=$(grep -o 'http://[^ ]*' "$out" | head -n1)
  echo "Demo server: $VELOMIR_SERVER"
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$build/app/velomir"
  exit $?
fi

# No display here: run on a virtual one, photograph the window, then close it.
shot=$build/velomir-screenshot.png
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  "$1/app/velomir" & app=$!
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --class "^com\.fennivox\.velomir$" 2>/dev/null | head -n1) && [ -n "$window" ] && break
    sleep 0.1
  done
  sleep "${VELOMIR_SCREENSHOT_DELAY:-6}"
  import -window "${window:-root}" "$2"
  kill "$app"; wait "$app" 2>/dev/null || true
' _ "$build" "$shot"
echo "No display found: VeloMir ran on a virtual display. Screenshot of its window: $shot"
