#!/usr/bin/env bash
# `make bench`: runs every benchmark program in the build directory and ends with the ratios.
# Usage: bench/run_all.sh [build directory]
set -euo pipefail
build=${1:-build}
here=$(dirname "$0")
summary=$(mktemp)
log=$(mktemp)
trap 'rm -f "$summary" "$log"' EXIT

failed=()

# Runs one program, shows all it prints and keeps its result lines for the summary.
run() {
  echo "== $*"
  "$@" | tee "$log" || failed+=("$1")
  sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '^(ratio|difference|flood|router|tor)' >>"$summary" || true
  echo
}

run "$build/bench/cipher_bench"
run "$build/bench/reader_bench"
run "$build/bench/secure_bench"
run "$build/bench/enter_to_peer_bench"
run "$build/bench/flood_bench"
run "$here/flood_x11_bench.sh" "$build"
run "$build/bench/transcript_memory_bench"
run "$build/bench/many_peers_bench"
run "$build/bench/many_peers_bench" --proven
run "$build/bench/frame_memory_bench"
run "$here/window_start_bench.sh" "$build" 41
run "$build/bench/terminal_start_bench" "$build/chat/nuvak" "$build/bench/bare_terminal" 81 \
  "$build/bench/bare_terminal_on_qt"
run "$build/bench/terminal_line_bench" "$build/chat/nuvak" "$build/bench/bare_terminal_send"
run "$build/bench/terminal_flood_bench"
run "$here/router_bench.sh" "$build"
run "$here/tor_bench.sh" "$build"

echo "== summary"
cat "$summary"
if ((${#failed[@]} > 0)); then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
