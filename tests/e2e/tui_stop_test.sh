#!/usr/bin/env bash
# A stop that the program does not see coming (SIGSTOP, not Ctrl+Z) hands the terminal to the
# shell, which leaves it in its own modes; continued by fg, the terminal face takes its modes
# again: raw input without echo or flow control, so Ctrl+Q reaches it (not taken as XON) and
# ends it, with the shell's prompt back.
# Usage: tui_stop_test.sh path/to/nuvak
set -euo pipefail

nuvak=${1:?usage: $0 path/to/nuvak}
# shellcheck source=tests/support/tui_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/tui_driver.sh"

tui_prepare "$nuvak"
gone() { ! kill -0 "$1" 2>/dev/null; }

tui_open stop 100 30
tty=$(tui_tmux display-message -p -t stop '#{pane_tty}')
tui_start_nuvak stop "$nuvak"
tui_expect_window stop
pid=$(tui_pid stop)
# The modes that a cooked terminal has and the program's must not.
cooked() { stty -F "$tty" -a | grep -Eq -- '(^| )(icanon|echo|ixon)( |;|$)'; }
raw() { ! cooked; }
cooked && tui_fail "the terminal face runs on a cooked terminal: $(stty -F "$tty" -a)"

kill -s STOP "$pid"
tui_expect stop 'Stopped'
tui_expect stop "$TUI_PROMPT_LINE"
tui_run stop fg
tui_expect_window stop
e2e_wait "$TUI_STEP_SECONDS" raw ||
  tui_fail "after SIGSTOP and fg the terminal stays cooked: $(stty -F "$tty" -a)"
# It still answers its keys, and Ctrl+Q ends it.
tui_keys stop M-a
tui_expect stop 'About Nuvak'
tui_keys stop C-w
tui_expect_gone stop 'About Nuvak'
tui_keys stop C-q
e2e_wait "$TUI_STEP_SECONDS" gone "$pid" || tui_fail "nuvak still runs after Ctrl+Q: $(tui_screen stop)"
tui_expect stop "$TUI_PROMPT_LINE"
tui_log "SIGSTOP and fg: the terminal's modes came back, and Ctrl+Q ended nuvak"
