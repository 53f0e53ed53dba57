#!/usr/bin/env bash
# Through the private Tor network (tests/support/torlab.sh, in a network namespace of the bench's
# own) against plain loopback, with two terminal faces in tmux as the users: Listen to the note
# ("Others reach you through Tor at ...", a fresh tor each time; on loopback "Listening on port P..."),
# Connect! to the secure conversation's note, and Enter to the line on the peer's screen. Then
# the event loop's longest stall while a tor bootstraps (tor_stall_bench; goal 16 ms).
# Times are read off the screens, polled every few milliseconds: they include tmux's delivery.
# Usage: bench/tor_bench.sh [build directory] [runs]
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-3}
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
root=$here/..
# shellcheck source=tests/support/torlab.sh
source "$root/tests/support/torlab.sh"
torlab_enter "$(realpath "$0")" "$build" "$runs"
# shellcheck source=tests/support/tui_driver.sh
source "$root/tests/support/tui_driver.sh"
nuvak=$build/chat/nuvak
TUI_STEP_SECONDS=30
tui_prepare "$nuvak"
torlab_up
trap 'tui_cleanup; torlab_down' EXIT
torlab_wait 150 || exit 1
# The stall first, with a tor of its own, while the network is as young as in the tests.
"$build/bench/tor_stall_bench" "$TORLAB_NUVAK_CONFIG" || stall_failed=1

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Milliseconds from now until NAME's screen shows PATTERN.
time_until() {
  local name=$1 pattern=$2 start
  start=$(now_ms)
  until tui_screen_has "$name" "$pattern"; do
    (($(now_ms) - start < 180000)) || tui_fail "$name never showed /$pattern/: $TUI_LAST_SEEN"
  done
  echo $(($(now_ms) - start))
}
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

password="bench through the onion"
declare -A listen connect enter
for way in loopback onion; do
  ls=() cs=() es=()
  for ((run = 0; run < runs; run++)); do
    for user in ann bob; do
      tui_open "$user" 132 32
      tui_start_nuvak "$user" "$nuvak" --terminal --tor-config "$TORLAB_NUVAK_CONFIG"
      tui_expect_window "$user"
    done
    port=$(e2e_free_port)
    tui_keys ann M-m
    tui_expect ann Server
    tui_keys ann s
    if [[ $way == onion ]]; then
      TUI_ONION=1 tui_server_fields ann Ann "$port" "$password"
      tui_keys ann M-l
      ls+=("$(time_until ann 'Others reach you through Tor at')")
      host=$(tui_screen ann | grep -Eo '[a-z2-7]{56}\.onion' | head -n 1)
      # The descriptor is uploaded about a second after the service is made: Bob dials once it
      # answers, as a user who was sent the address would.
      torlab_reaches "$host" "$port" 40 || tui_fail "the onion address does not answer"
    else
      TUI_ONION=0 tui_server_fields ann Ann "$port" "$password"
      tui_keys ann M-l
      ls+=("$(time_until ann 'Listening on port [0-9]+\.\.\.')")
      host=127.0.0.1
    fi
    tui_client_fields bob Bob "$host" "$port" "$password"
    tui_keys bob M-c
    cs+=("$(time_until bob "$TUI_SECURE_NOTE")")
    tui_expect ann "$TUI_SECURE_NOTE"
    tui_expect bob 'Ann has entered the chat'
    tui_type ann "line $run through $way"
    tui_keys ann Enter
    es+=("$(time_until bob "line $run through $way")")
    for user in ann bob; do
      tui_keys "$user" C-q
      tui_expect "$user" '^nuvak ended: 0$'
      tui_tmux kill-session -t "$user"
    done
  done
  listen[$way]=$(median "${ls[@]}")
  connect[$way]=$(median "${cs[@]}")
  enter[$way]=$(median "${es[@]}")
  echo "tor bench $way: Listen to note ${ls[*]} ms, Connect! to secure ${cs[*]} ms, Enter to peer ${es[*]} ms"
done
for what in listen connect enter; do
  declare -n of=$what
  echo "ratio tor $what (median of $runs, onion / loopback): ${of[onion]} ms / ${of[loopback]} ms" \
    "= $(awk -v a="${of[onion]}" -v b="${of[loopback]}" 'BEGIN { printf "%.1f", a / (b > 0 ? b : 1) }')"
done
exit "${stall_failed:-0}"
