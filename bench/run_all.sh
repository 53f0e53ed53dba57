#!/usr/bin/env bash
# `make bench`: runs every benchmark program in the build directory and ends with the ratios.
# Usage: bench/run_all.sh [build directory]
set -euo pipefail
build=${1:-build}
summary=$(mktemp)
log=$(mktemp)
trap 'rm -f "$summary" "$log"' EXIT

# Runs one program, shows all it prints and keeps its result lines for the summary.
run() {
  echo "== $*"
  "$@" | tee "$log"
  sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '^(ratio|difference)' >>"$summary" || true
  echo
}

run "$build/bench/cipher_bench"
run "$build/bench/reader_bench"
run "$build/bench/enter_to_peer_bench"

echo "== summary"
cat "$summary"
