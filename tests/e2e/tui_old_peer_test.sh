#!/usr/bin/env bash
# The terminal face meets an older copy on the old wire: a process of its own that listens and
# speaks only Blowfish under the password (e2e_old_peer). The screen says so, in the status
# line and in the transcript; lines go both ways; Ctrl+Q closes the connection at the peer.
# Usage: tui_old_peer_test.sh path/to/nuvak path/to/e2e_old_peer
set -euo pipefail

nuvak=${1:?usage: $0 path/to/nuvak path/to/e2e_old_peer}
old_peer=${2:?usage: $0 path/to/nuvak path/to/e2e_old_peer}
# shellcheck source=tests/support/tui_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/tui_driver.sh"

tui_prepare "$nuvak"
password="older but wiser"
"$old_peer" "$TUI_TMP/old.port" Oldie "$password" 40 >"$TUI_TMP/old.out" 2>&1 &
old=$!
E2E_STARTED+=("$old") # ended on exit like the window driver's processes
e2e_wait "$TUI_STEP_SECONDS" test -s "$TUI_TMP/old.port" || tui_fail "the old peer did not listen"
port=$(cat "$TUI_TMP/old.port")

tui_open bob 132 32
tui_start_nuvak bob "$nuvak"
tui_expect_window bob
tui_connect bob Bob 127.0.0.1 "$port" "$password"
tui_expect bob '\*\*\* Old protocol: lines are weakly encrypted and can be changed on the way\.'
tui_expect bob '\*\*\*\* Oldie has entered the chat\.'
tui_expect bob 'Connected to: .*\(old protocol\)'
tui_say bob "Hello, old friend."
tui_expect bob "$(tui_line_pattern Bob 'Hello, old friend.')"
tui_expect bob "$(tui_line_pattern Oldie 'Heard you on the old wire.')"
grep -qxF '< Bob >: Hello, old friend.' "$TUI_TMP/old.out" ||
  tui_fail "the old peer did not read the line: $(cat "$TUI_TMP/old.out")"
tui_log "lines go both ways on the old wire"

tui_keys bob C-q
tui_expect bob '^nuvak ended: 0$'
status=0
e2e_wait "$TUI_STEP_SECONDS" e2e_gone "$old" || tui_fail "the old peer saw no close"
wait "$old" || status=$?
[[ $status -eq 0 ]] || tui_fail "the old peer ended with status $status: $(cat "$TUI_TMP/old.out")"
tui_log "Ctrl+Q closed the connection at the old peer"
