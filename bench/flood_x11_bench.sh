#!/usr/bin/env bash
# The floods of bench/flood_bench.cpp with the chat window on a private X server (Xvfb, no window
# manager), where drawing the transcript costs what it costs on a desktop.
# Usage: bench/flood_x11_bench.sh [build directory]
set -euo pipefail
build=${1:-build}

[[ -x $build/bench/flood_bench ]] || {
  echo "not built: $build/bench/flood_bench" >&2
  exit 1
}
command -v xvfb-run >/dev/null || {
  echo "xvfb-run is missing: run scripts/install-deps.sh" >&2
  exit 1
}

# Bounded as a whole; xvfb-run ends its server however the run ends.
exec timeout 600 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  "$build/bench/flood_bench" --x11
