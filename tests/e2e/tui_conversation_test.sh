#!/usr/bin/env bash
# Two nuvak processes in the terminal face, each in a terminal of its own (tmux) where no desktop
# is named, hold a secure conversation typed as two users would: both screens show the same
# check code and every line. A resize of Ann's terminal, smaller and back, keeps every line;
# Bob's Ctrl+Q ends his program, gives his shell back, and Ann reads that he left.
# Usage: tui_conversation_test.sh path/to/nuvak
set -euo pipefail

nuvak=${1:?usage: $0 path/to/nuvak}
# shellcheck source=tests/support/tui_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/tui_driver.sh"

tui_prepare "$nuvak"
tui_hold_conversation "$nuvak" 132 32
tui_expect ann 'Connected to: 127\.0\.0\.1 \(secure\)'
tui_expect bob 'Connected to: .* \(secure\)'

# The screen before, during and after a resize: the newest line stays in view while it is
# small, and at the old size it is drawn as it was.
before=$(tui_screen ann)
tui_tmux resize-window -t ann -x 80 -y 24
last=$(tui_line_pattern Bob "Then nobody else")
tui_expect ann "$last"
tui_tmux resize-window -t ann -x 132 -y 32
e2e_wait "$TUI_STEP_SECONDS" eval '[[ $(tui_screen ann) == "$before" ]]' ||
  tui_fail "after the resize Ann's screen is
$(tui_screen ann)
instead of
$before"
tui_log "a resize keeps every line"

tui_keys bob C-q
tui_expect bob '^nuvak ended: 0$'
tui_expect bob "$TUI_PROMPT_LINE"
tui_expect ann '\*\*\* The other side left\.'
tui_log "Bob's Ctrl+Q: his shell is back, Ann reads that he left"
