#!/usr/bin/env bash
# Two real nuvak processes hold a conversation on a private X server, driven with the keyboard
# and the mouse as two users would; each transcript is read back through the clipboard.
# Usage: conversation_test.sh path/to/nuvak
set -euo pipefail

nuvak=${1:?usage: $0 path/to/nuvak}
[[ -x $nuvak ]] || { echo "not a program: $nuvak" >&2; exit 1; }

# shellcheck source=tests/support/nuvak_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/nuvak_driver.sh"

e2e_require_tools dbus-run-session
e2e_in_session_bus "$@"
e2e_start_x
e2e_hold_conversation "$nuvak"
e2e_log "both transcripts hold the whole conversation"
e2e_expect_status ann "Connected to: 127.0.0.1 (secure)"
e2e_expect_status bob "Connected to: * (secure)"
e2e_log "both status bars say: $E2E_LAST_SEEN"
