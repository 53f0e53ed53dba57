#!/usr/bin/env bash
# Two real nuvak processes on a private X server: lines that reach Ann while she types in another
# window are counted in her window's title, and her window asks for attention, until she turns
# back to it. Usage: attention_test.sh path/to/nuvak
set -euo pipefail

nuvak=${1:?usage: $0 path/to/nuvak}
[[ -x $nuvak ]] || { echo "not a program: $nuvak" >&2; exit 1; }

# shellcheck source=tests/support/nuvak_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/nuvak_driver.sh"

readonly TITLE="Nuvak Beta1 - encrypted chat by Quorvane"

title_of() { e2e_xdo getwindowname "${E2E_WIN[$1]}" 2>/dev/null; }
title_is() { [[ $(title_of "$1") == "$2" ]]; }
expect_title() {
  e2e_wait "$E2E_STEP_SECONDS" title_is "$1" "$2" ||
    e2e_fail "the title of $1's window is \"$(title_of "$1")\", not \"$2\""
}
# There is no window manager: the requests that would go to it (a change of _NET_WM_STATE, such
# as "demands attention") are read off the root window, one count per request for the window.
state_requests() {
  local id
  printf -v id '0x%x' "${E2E_WIN[$1]}"
  grep -A1 "ClientMessage event.* window $id," "$E2E_TMP/root.log" | grep -c '(_NET_WM_STATE)'
}
requests_at_least() { (($(state_requests "$1") >= $2)); }

e2e_require_tools xev stdbuf
e2e_start_x
e2e_hold_conversation "$nuvak"

# Ann reads her window, then Bob's two lines arrive while Bob's window has the keyboard.
e2e_focus "${E2E_WIN[ann]}"
expect_title ann "$TITLE"
stdbuf -oL xev -root -event structure -event substructure >"$E2E_TMP/root.log" 2>&1 &
E2E_STARTED+=($!)
sleep 0.5 # let it watch before anything happens
e2e_say bob "Are you there, Ann?"
expect_title ann "(1) $TITLE"
e2e_say bob "Hello?"
expect_title ann "(2) $TITLE"
e2e_wait "$E2E_STEP_SECONDS" requests_at_least ann 1 || e2e_fail "Ann's window asks for no attention"
asked=$(state_requests ann)
expect_title bob "$TITLE" # Bob's own lines do not count for him

e2e_log "Ann turns back to her window"
e2e_focus "${E2E_WIN[ann]}"
expect_title ann "$TITLE"
e2e_wait "$E2E_STEP_SECONDS" requests_at_least ann $((asked + 1)) ||
  e2e_fail "Ann's window does not withdraw its request for attention"
e2e_log "the unseen lines were counted and the count went once Ann looked"
