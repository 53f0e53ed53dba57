#!/usr/bin/env bash
# Start-up time until the window is shown and idle memory of nuvak, against the bare Qt window,
# on a private X server (Xvfb, no window manager).
# Usage: bench/window_start_bench.sh [build directory] [runs, 9 if not given]
set -euo pipefail
build=${1:-build}
runs=${2:-9}

for program in chat/nuvak bench/bare_window bench/window_start_bench; do
  [[ -x $build/$program ]] || {
    echo "not built: $build/$program" >&2
    exit 1
  }
done
command -v xvfb-run >/dev/null || {
  echo "xvfb-run is missing: run scripts/install-deps.sh" >&2
  exit 1
}

# Bounded as a whole; xvfb-run ends its server however the run ends.
exec timeout 300 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  "$build/bench/window_start_bench" "$build/chat/nuvak" "$build/bench/bare_window" "$runs"
