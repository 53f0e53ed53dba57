#!/usr/bin/env bash
# Nuvak against a real Tor network: the private one of torlab.sh, on loopback inside a network
# namespace of this script's own, with terminal faces in tmux as the users. The cases, one lab for
# all of them:
#   - no tor program: one line names the package;
#   - a tor that never bootstraps (no authority answers): its progress in the status bar, then
#     the line after the timeout given;
#   - Ann listens on an onion address: the note and the status name it, the listener is on
#     loopback alone, and the address in the note is the one that answers through the network;
#   - Bob connects to it through his own tor: a secure conversation, the same check code on both
#     screens, lines both ways;
#   - an old copy dials the onion address through the lab's SOCKS port: the old protocol;
#   - a bad onion address, and one that nobody listens on: a line each;
#   - every way of ending (Disconnect, Mode > Server off, Ctrl+Q, SIGTERM, SIGHUP, SIGINT, Ctrl+C)
#     leaves no tor of Nuvak's and no directory of it, and SIGKILL leaves no tor.
# Usage: tor_test.sh path/to/nuvak path/to/e2e_old_peer
set -euo pipefail

nuvak=$(realpath "${1:?usage: $0 path/to/nuvak path/to/e2e_old_peer}")
old_peer=$(realpath "${2:?usage: $0 path/to/nuvak path/to/e2e_old_peer}")
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
# shellcheck source=tests/support/torlab.sh
source "$here/../support/torlab.sh"
torlab_enter "$(realpath "$0")" "$nuvak" "$old_peer"
# shellcheck source=tests/support/tui_driver.sh
source "$here/../support/tui_driver.sh"

TUI_STEP_SECONDS=20
tui_prepare "$nuvak"
torlab_up
trap 'tui_cleanup; torlab_down' EXIT

# Nuvak's tors make their directories here, where the test looks for what is left.
tmp=$TUI_TMP/tmp
mkdir -m 700 "$tmp"
password="through the onion"

nuvak_tors() { pgrep -f "$tmp/nuvak-tor-" || true; }
leftovers() { find "$tmp" -mindepth 1 -maxdepth 1 -name 'nuvak-tor-*' 2>/dev/null; }
expect_no_tor() {
  local what=$1
  e2e_wait 10 eval '[[ -z $(nuvak_tors) ]]' || tui_fail "$what left a tor running: $(nuvak_tors)"
  [[ -z $(leftovers) ]] || tui_fail "$what left a directory: $(leftovers)"
  tui_log "$what: no tor left, no directory"
}
open_user() {
  local name=$1
  tui_open "$name" 132 32 TMPDIR="$tmp"
}
start_user() {
  local name=$1
  shift
  tui_start_nuvak "$name" "$nuvak" --terminal "$@"
  tui_expect_window "$name"
}
status_line() { tui_screen "$1" | tail -n 1; }

# ---- While the network comes up: no tor program, and a tor that never bootstraps.
open_user solo
tui_log "no tor program"
# Debian's tor is /usr/bin/tor (and /usr/sbin/tor leads there): in a mount namespace of its own,
# nuvak finds an empty file there that cannot run, as on a computer without the package.
: >"$TUI_TMP/no-tor"
chmod 644 "$TUI_TMP/no-tor"
tui_run solo "clear; unshare -m --propagation private sh -c 'mount --bind $TUI_TMP/no-tor \
\$(readlink -f \$(command -v tor)) && exec $(printf %q "$nuvak") --terminal' 2>$TUI_TMP/solo.err; \
echo \"nuvak ended: \$?\""
tui_expect_window solo
TUI_ONION=1 TUI_LISTEN_WAIT=0 tui_listen solo Solo "$(e2e_free_port)" "$password"
tui_expect solo '\*\*\* Tor is not installed: install the package tor'
tui_keys solo C-q
tui_expect solo '^nuvak ended: 0$'
expect_no_tor "no tor program"

tui_log "a tor that never bootstraps"
stuck=$TUI_TMP/stuck.torrc
{
  echo "TestingTorNetwork 1"
  # An authority that nobody runs: the port is closed.
  sed -E 's/127\.0\.0\.1:[0-9]+ /127.0.0.1:9 /; s/orport=[0-9]+/orport=9/' \
    "$TORLAB_DIR/dirauthorities"
} >"$stuck"
start_user solo --tor-config "$stuck" --tor-timeout 6
TUI_ONION=1 tui_listen solo Solo "$(e2e_free_port)" "$password"
tui_expect solo 'Tor: [0-9]+ % \('
tui_log "progress shown: $(status_line solo)"
[[ -n $(nuvak_tors) ]] || tui_fail "no tor of Nuvak's runs while it bootstraps"
tui_expect solo '\*\*\* Tor did not reach the Tor network within 6 s'
expect_no_tor "a tor that did not bootstrap"
tui_keys solo C-q
tui_expect solo '^nuvak ended: 0$'

torlab_wait 150 || tui_fail "the private Tor network did not come up"

# ---- Ann listens on an onion address.
open_user ann
open_user bob
start_user ann --tor-config "$TORLAB_NUVAK_CONFIG"
start_user bob --tor-config "$TORLAB_NUVAK_CONFIG"
port=$(e2e_free_port)
tui_log "Ann listens on an onion address, port $port"
TUI_ONION=1 tui_listen ann Ann "$port" "$password"
e2e_wait 60 tui_screen_has ann 'Others reach you through Tor at [a-z2-7]{56}\.onion:[0-9]+\.' ||
  tui_fail "no onion address on Ann's screen: $TUI_LAST_SEEN"
onion=$(tui_screen ann | grep -Eo '[a-z2-7]{56}\.onion:[0-9]+' | head -n 1)
onion_host=${onion%:*}
onion_port=${onion##*:}
[[ $onion_port == "$port" ]] || tui_fail "the note names port $onion_port, not $port"
tui_expect ann "Listening on $onion_host:$port \\(Tor\\)"
tui_log "Ann's note: $onion"
# Only tor reaches the listener: 127.0.0.1, no other address.
printf -v hex '%04X' "$port"
listening=$(awk -v port=":$hex" '$4 == "0A" && substr($2, length($2) - 4) == port {print $2}' \
  /proc/net/tcp /proc/net/tcp6)
[[ $listening == "0100007F:$hex" ]] || tui_fail "the onion listener is bound to $listening"
# The address of the note answers through the network (the descriptor is uploaded about a
# second after the service is made).
torlab_reaches "$onion_host" "$port" 40 || tui_fail "the note's address does not answer"
tui_log "the note's address answers through the network"

# ---- Bob connects through his own tor.
tui_log "Bob connects to $onion"
tui_connect bob Bob "$onion_host" "$port" "$password"
# Bob's tor bootstraps first (seconds; longer on a busy machine).
e2e_wait 120 tui_screen_has bob "$TUI_SECURE_NOTE" || tui_fail "no secure channel on Bob's screen: $TUI_LAST_SEEN"
tui_expect_same_check_code ann bob
tui_expect bob "Connected to: $onion_host \\(secure\\)"
tui_say ann "Hello through the onion."
tui_expect bob "$(tui_line_pattern Ann "Hello through the onion.")"
tui_say bob "Heard you, Ann."
tui_expect ann "$(tui_line_pattern Bob "Heard you, Ann.")"

# Bob's Disconnect stops his tor; Ann goes on.
tui_keys bob M-m
tui_expect bob 'Disconnect'
tui_keys bob d
tui_expect ann '\*\*\* The other side left\.'
# Disconnect goes on to ask where to listen; Bob closes that dialog.
e2e_wait 10 tui_screen_has bob 'Server Setup' && tui_keys bob C-w
tui_expect_gone bob 'Server Setup'
e2e_wait 10 eval '[[ -z $(pgrep -P "$(tui_pid bob)") ]]' || tui_fail "Disconnect left Bob's tor"
tui_log "Disconnect: Bob's tor is gone"

# ---- An old copy dials the onion address through the lab's SOCKS port. Ann listens again
# after the conversation; the address is new.
e2e_wait 60 tui_screen_has ann 'Server Setup' || tui_fail "Ann is not asked to listen again"
port=$(e2e_free_port)
TUI_ONION=1 tui_fill_server_setup ann Ann "$port" "$password"
e2e_wait 60 tui_screen_has ann "Others reach you through Tor at [a-z2-7]{56}\\.onion:$port\\." ||
  tui_fail "no new onion address on Ann's screen: $TUI_LAST_SEEN"
onion2=$(tui_screen ann | grep -Eo "[a-z2-7]{56}\\.onion:$port" | tail -n 1)
[[ ${onion2%:*} != "$onion_host" ]] || tui_fail "the second Listen gave the same address"
torlab_reaches "${onion2%:*}" "$port" 40 || tui_fail "the new address does not answer"
tui_log "an old copy dials $onion2"
"$old_peer" "$TUI_TMP/old.state" Oldie "$password" 60 "$TORLAB_SOCKS" "${onion2%:*}" "$port" \
  >"$TUI_TMP/old.out" 2>&1 &
old_pid=$!
tui_expect ann '\*\*\*\* Oldie has entered the chat\.'
tui_expect ann 'old protocol'
tui_say ann "Hello, old friend."
e2e_wait 30 grep -q 'Hello, old friend\.' "$TUI_TMP/old.out" || tui_fail "the old copy did not read Ann's line"
tui_expect ann "$(tui_line_pattern Oldie "Heard you on the old wire.")"
kill "$old_pid" 2>/dev/null || true
wait "$old_pid" 2>/dev/null || true

# ---- A bad onion address and one that nobody listens on, from Bob.
tui_log "a bad onion address"
tui_connect bob Bob "notanonionaddress.onion" "$port" "$password"
tui_expect bob '\*\*\* Not an onion address: notanonionaddress\.onion'
[[ -z $(pgrep -P "$(tui_pid bob)") ]] || tui_fail "a bad address started a tor"
tui_log "an onion address that nobody listens on"
nobody=aaaqeayeaudaocajbifqydiob4ibceqtcqkrmfyydenbwha5dyp3kead.onion
tui_connect bob Bob "$nobody" 1212 "$password"
e2e_wait 120 tui_screen_has bob "\\*\\*\\* Cannot reach $nobody:1212 through Tor" ||
  tui_fail "no line for an onion address that does not answer: $TUI_LAST_SEEN"

# ---- Every way of ending leaves no tor and no directory.
tui_log "Mode > Server off"
# The old copy left: Ann is asked where to listen again, and listens on an onion address anew.
e2e_wait 20 tui_screen_has ann 'Server Setup' || tui_fail "Ann is not asked to listen again"
TUI_ONION=1 tui_fill_server_setup ann Ann "$(e2e_free_port)" "$password"
e2e_wait 60 tui_screen_has ann 'Listening on [a-z2-7]{56}\.onion:[0-9]+ \(Tor\)' ||
  tui_fail "Ann does not listen on an onion address again: $TUI_LAST_SEEN"
tui_keys ann M-m
tui_expect ann 'Server'
tui_keys ann s # the Server item is checked: this stops listening
tui_expect_gone ann 'Listening on'
e2e_wait 10 eval '[[ -z $(pgrep -P "$(tui_pid ann)") ]]' || tui_fail "Server off left Ann's tor"
tui_log "Server off: Ann's tor is gone"

ways=("Ctrl+Q|keys C-q" "Ctrl+C|keys C-c" "SIGTERM|signal TERM" "SIGHUP|signal HUP"
  "SIGINT|signal INT")
for way in "${ways[@]}"; do
  what=${way%%|*}
  read -r how arg <<<"${way#*|}"
  if ! tui_screen_has ann "$TUI_MENU_BAR"; then start_user ann --tor-config "$TORLAB_NUVAK_CONFIG"; fi
  tui_keys bob C-q
  tui_expect bob '^nuvak ended: [0-9]+$'
  start_user bob --tor-config "$TORLAB_NUVAK_CONFIG"
  # Bob's tor bootstraps for an onion address; Ann's for a Listen.
  port=$(e2e_free_port)
  TUI_ONION=1 tui_listen ann Ann "$port" "$password"
  tui_connect bob Bob "$nobody" 1212 "$password"
  e2e_wait 20 eval '[[ -n $(pgrep -P "$(tui_pid bob)") && -n $(pgrep -P "$(tui_pid ann)") ]]' ||
    tui_fail "$what: the tors did not start"
  for user in ann bob; do
    if [[ $how == keys ]]; then
      tui_keys "$user" "$arg"
    else
      kill -s "$arg" "$(tui_pid "$user")"
    fi
    tui_expect "$user" '^nuvak ended: [0-9]+$'
  done
  expect_no_tor "$what"
done

tui_log "SIGKILL"
start_user ann --tor-config "$TORLAB_NUVAK_CONFIG"
TUI_ONION=1 tui_listen ann Ann "$(e2e_free_port)" "$password"
e2e_wait 20 eval '[[ -n $(nuvak_tors) ]]' || tui_fail "SIGKILL: no tor started"
kill -KILL "$(tui_pid ann)"
e2e_wait 10 eval '[[ -z $(nuvak_tors) ]]' || tui_fail "SIGKILL left a tor running: $(nuvak_tors)"
tui_log "SIGKILL: the tor went with the program (its directory stays: nothing ran to remove it)"
echo "PASS"
