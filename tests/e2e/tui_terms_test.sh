#!/usr/bin/env bash
# The terminal face under each kind of terminal it is made for (TERM xterm-256color, screen,
# tmux-256color and linux), in a real terminal (tmux) that takes each kind's sequences: the window
# is drawn with its menu bar, the About box opens by Alt+A and closes by Ctrl+W, Ctrl+Z hands the
# terminal back to the shell and fg draws the window again, which still answers its keys, and
# Ctrl+Q ends the program with the shell's prompt back.
# Usage: tui_terms_test.sh path/to/nuvak
set -euo pipefail

nuvak=${1:?usage: $0 path/to/nuvak}
# shellcheck source=tests/e2e/tui_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/tui_driver.sh"

tui_prepare "$nuvak"
gone() { ! kill -0 "$1" 2>/dev/null; }

for term in xterm-256color screen tmux-256color linux; do
  name=term${term//[^a-z0-9]/}
  tui_open "$name" 100 30 TERM="$term"
  tui_start_nuvak "$name" "$nuvak"
  tui_expect_window "$name"
  tui_keys "$name" M-a
  tui_expect "$name" 'About Nuvak'
  tui_keys "$name" C-w
  tui_expect_gone "$name" 'About Nuvak'

  # Suspended, the shell has the terminal; brought back, the window is drawn anew.
  tui_keys "$name" C-z
  tui_expect "$name" 'Stopped'
  tui_expect "$name" "$TUI_PROMPT_LINE"
  tui_run "$name" fg
  tui_expect_window "$name"
  tui_keys "$name" M-a
  tui_expect "$name" 'About Nuvak'
  tui_keys "$name" C-w
  tui_expect_gone "$name" 'About Nuvak'

  pid=$(tui_pid "$name")
  tui_keys "$name" C-q
  e2e_wait "$TUI_STEP_SECONDS" gone "$pid" || tui_fail "TERM=$term: nuvak still runs after Ctrl+Q"
  tui_expect "$name" "$TUI_PROMPT_LINE"
  tui_tmux kill-session -t "$name"
  tui_log "TERM=$term: drawn, About box, Ctrl+Z and fg, Ctrl+Q"
done
