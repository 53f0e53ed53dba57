#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds on its own working corpus, seeded with
# fresh seeds; fails when any target finds a crash, a leak, a hang or a broken invariant.
# Usage: fuzz/run_fuzzers.sh BUILD_DIR SECONDS   (after `cmake --build BUILD_DIR --target fuzzers`)
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR SECONDS}
seconds=${2:?usage: $0 BUILD_DIR SECONDS}
# libFuzzer reads 0 as "no limit".
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "fuzz: not a number of seconds: $seconds" >&2; exit 2; }
work="$build/fuzz"
targets=(blowfish_fuzz decode_text_fuzz message_reader_fuzz strtoint_fuzz secure_session_fuzz
         connection_fuzz router_fuzz)

# Seeds are written anew each run, so that they always match the component and the layouts.
rm -rf "$work/seeds"
"$work/make_seeds" "$work/seeds"

failed=()
summary=()
for target in "${targets[@]}"; do
  corpus="$work/corpus/$target"
  artifacts="$work/artifacts/$target"
  log="$work/$target.log"
  mkdir -p "$corpus" "$artifacts"
  # A target that builds its inputs itself has no seeds.
  if [ -d "$work/seeds/$target" ]; then cp "$work/seeds/$target"/* "$corpus/"; fi
  echo "fuzz: $target for ${seconds}s (corpus $corpus)"
  # One input may take at most 10 s; a run of the whole corpus first, then new inputs.
  if "$work/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    size=$(find "$corpus" -type f | wc -l)
    summary+=("$(printf '%-20s %10s runs %8s/s  corpus %5s inputs' "$target" "$runs" "$rate" "$size")")
  else
    failed+=("$target")
    tail -n 60 "$log" >&2
    echo "fuzz: $target FAILED; the input is in $artifacts, the whole log in $log" >&2
  fi
done

printf 'fuzz: %s\n' "${summary[@]}"
if ((${#failed[@]} > 0)); then
  echo "fuzz: FAILED: ${failed[*]}" >&2
  exit 1
fi
