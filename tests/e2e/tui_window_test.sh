#!/usr/bin/env bash
# The two faces in one conversation: Ann's window on a private X server (Xvfb, driven by the
# keyboard and the mouse through nuvak_driver.sh) listens, Bob's terminal face (tmux) connects.
# Both show the same check code, and lines go both ways.
# Usage: tui_window_test.sh path/to/nuvak
set -euo pipefail

nuvak=${1:?usage: $0 path/to/nuvak}
# shellcheck source=tests/support/tui_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/tui_driver.sh"

tui_require_tools
e2e_require_tools
e2e_start_x
tui_begin
tui_require_face "$nuvak"
port=$(e2e_free_port)
password="one of each"

e2e_start_nuvak ann "$nuvak"
e2e_listen ann Ann "$port" "$password"
tui_open bob 132 32
tui_start_nuvak bob "$nuvak"
tui_expect_window bob
tui_connect bob Bob 127.0.0.1 "$port" "$password"
code=$(tui_expect_check_code bob)
e2e_wait "$E2E_STEP_SECONDS" e2e_secure_opening ann ||
  e2e_fail "Ann's transcript does not open securely: $E2E_LAST_SEEN"
[[ $E2E_LAST_SEEN == *"Check code: $code"* ]] ||
  tui_fail "the window shows another check code than the terminal's $code: $E2E_LAST_SEEN"
tui_log "check code $code in the window and in the terminal"

e2e_say ann "Hello from the window."
tui_expect bob "$(tui_line_pattern Ann 'Hello from the window.')"
tui_say bob "Hello from the terminal."
e2e_wait "$E2E_STEP_SECONDS" eval '[[ $(e2e_transcript ann) == *"< Bob >: Hello from the terminal."* ]]' ||
  e2e_fail "the window did not show Bob's line: $(e2e_transcript ann)"
tui_log "lines go both ways between the faces"
