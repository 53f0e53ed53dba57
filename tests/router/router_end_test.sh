#!/usr/bin/env bash
# Every way the window ends takes the router's forwarding back, and the peer gets the clean close:
# the real program under Xvfb listens behind a real router (miniupnpd, tests/support/router_net.sh)
# and is ended one way each run:
#   term int hup  the signal, with a peer connected from a window on another X server
#   display       its X server goes (as at logout), with the same peer
#   slow          SIGTERM while a router that answers each request after 1.2 s (a fake device)
#                 has the AddPortMapping in hand: the DeletePortMapping must follow
# Usage: tests/router/router_end_test.sh WAY path/to/nuvak
# Exit 77 (skipped) where network namespaces cannot be made.
set -uo pipefail
way=${1:?usage: $0 WAY NUVAK}
nuvak=${2:?usage: $0 WAY NUVAK}
here=$(cd "$(dirname "$0")" && pwd)

if [[ ${RN_INSIDE:-} != 1 ]]; then
  . "$here/../support/router_net.sh"
  router_net_up
  if [[ $way == slow ]]; then
    router_fake_gateway_up igd '' '' 1.2 || exit 1
  else
    router_daemon_up yes yes || exit 1
  fi
  # The program, the X servers and the peer run in the LAN namespace: nothing of theirs reaches
  # this machine's network.
  ip netns exec "$RN_LAN" env RN_INSIDE=1 RN_ROUTER="$RN_ROUTER" RN_DIR="$RN_DIR" \
    bash "$0" "$way" "$nuvak"
  status=$?
  if [[ $status -ne 0 ]]; then
    for log in "$RN_DIR/miniupnpd.log" "$RN_DIR/fake.log"; do
      [[ -f $log ]] && { echo "--- $log" >&2; tail -n 30 "$log" >&2; }
    done
  fi
  exit $status
fi

. "$here/../support/nuvak_driver.sh"
e2e_require_tools
e2e_start_x
ann_display=$DISPLAY
ann_x=${E2E_STARTED[0]}

forwardings() {
  ip netns exec "$RN_ROUTER" nft list chain inet filter prerouting_miniupnpd 2>/dev/null |
    sed -n 's/.*th dport \([0-9]*\) dnat ip to \([0-9.:]*\).*/\1 \2/p'
}
forwarded() { [[ -n $(forwardings) ]]; }
fake_got() { grep -q "$1" "$RN_DIR/fake.log"; }

port=$(e2e_free_port) || exit 1
password="taken back at the end"

e2e_start_nuvak ann "$nuvak"
E2E_ROUTER_OFF[ann]=1 # the box stays on: Ann's port is forwarded
listened_at=$(e2e_now_us)
e2e_listen ann Ann "$port" "$password"

if [[ $way == slow ]]; then
  e2e_wait 15 fake_got 'AddPortMapping' || e2e_fail "the router was never asked for the port"
  e2e_log "AddPortMapping under way, $((($(e2e_now_us) - listened_at) / 1000)) ms after Listen: SIGTERM"
  kill -TERM "${E2E_PID[ann]}"
  e2e_wait 20 e2e_gone "${E2E_PID[ann]}" || e2e_fail "Ann's nuvak did not end"
  # What the router got, in order: each call once it arrived, then once it was answered.
  calls=$(grep -o 'POST [^ ]* HTTP/1.1 [A-Za-z]*' "$RN_DIR/fake.log" | awk '{print $4}' | tr '\n' ' ')
  e2e_log "the router was asked: $calls"
  [[ $calls == *AddPortMapping*DeletePortMapping* ]] ||
    e2e_fail "no DeletePortMapping followed the AddPortMapping: $calls"
  # The delete was answered before the program went: it did not let go of the worker first.
  grep -q 'answered DeletePortMapping' "$RN_DIR/fake.log" ||
    e2e_fail "the program ended before the router answered the DeletePortMapping"
  e2e_log "slow router: the forwarding was taken back"
  exit 0
fi

e2e_wait 10 forwarded || e2e_fail "the router forwards nothing for Ann"
e2e_log "the router forwards: $(forwardings)"

# Bob, on an X server of his own that stays, connects across the LAN.
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -noreset 3>"$E2E_TMP/display2" \
  >"$E2E_TMP/xvfb2.log" 2>&1 &
E2E_STARTED+=($!)
e2e_wait 10 test -s "$E2E_TMP/display2" || e2e_fail "the second Xvfb did not start"
export DISPLAY=":$(head -n 1 "$E2E_TMP/display2")"
e2e_start_nuvak bob "$nuvak"
E2E_ROUTER_OFF[bob]=1
e2e_connect bob Bob 10.77.0.2 "$port" "$password"
e2e_wait "$E2E_STEP_SECONDS" e2e_secure_opening bob || e2e_fail "Bob is not connected: $E2E_LAST_SEEN"

case $way in
  term) kill -TERM "${E2E_PID[ann]}" ;;
  int) kill -INT "${E2E_PID[ann]}" ;;
  hup) kill -HUP "${E2E_PID[ann]}" ;;
  display) kill -TERM "$ann_x" ;;
  *) e2e_fail "unknown way $way" ;;
esac
e2e_wait 15 e2e_gone "${E2E_PID[ann]}" || e2e_fail "Ann's nuvak did not end ($way)"
wait "${E2E_PID[ann]}"
e2e_log "Ann's nuvak ended with status $? ($way): $(tr '\n' ' ' <"$E2E_TMP/ann.log")"
! forwarded || e2e_fail "the router still forwards after Ann's nuvak ended ($way): $(forwardings)"
e2e_bob_read_the_close() {
  E2E_LAST_SEEN=$(e2e_transcript bob) || E2E_LAST_SEEN=""
  [[ $E2E_LAST_SEEN == *$'\n'"*** The other side left."* ]]
}
e2e_wait "$E2E_STEP_SECONDS" e2e_bob_read_the_close ||
  e2e_fail "Bob did not read the clean close ($way):
$E2E_LAST_SEEN"
e2e_log "$way: the forwarding went, and Bob read that Ann left"
