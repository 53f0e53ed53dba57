#!/usr/bin/env bash
# The terminal face under each kind of terminal it is made for (TERM xterm-256color, screen,
# tmux-256color and linux), in a real terminal (tmux) that takes each kind's sequences: the window
# is drawn with its menu bar, the About box opens by Alt+A and closes by Ctrl+W, Ctrl+Z hands the
# terminal back to the shell and fg draws the window again, which still answers its keys, and
# Ctrl+Q ends the program with the shell's prompt back. Under a kind that cannot place its
# cursor (dumb) or that is not known, one line says so and how to go on, with status 1; under
# vt100, whose description names no F10, F10 types nothing into the input line.
# Usage: tui_terms_test.sh path/to/nuvak
set -euo pipefail

nuvak=${1:?usage: $0 path/to/nuvak}
# shellcheck source=tests/support/tui_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/tui_driver.sh"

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

for term in dumb no-such-terminal; do
  name=term${term//[^a-z0-9]/}
  tui_open "$name" 100 30 TERM="$term"
  tui_start_nuvak "$name" "$nuvak" --terminal
  tui_expect "$name" '^nuvak ended: 1$'
  grep -q "TERM=xterm-256color" "$TUI_TMP/$name.err" ||
    tui_fail "TERM=$term: no way on was named: $(cat "$TUI_TMP/$name.err")"
  [[ $(wc -l <"$TUI_TMP/$name.err") -eq 1 ]] ||
    tui_fail "TERM=$term: more than one line: $(cat "$TUI_TMP/$name.err")"
  tui_tmux kill-session -t "$name"
  tui_log "TERM=$term: $(cat "$TUI_TMP/$name.err")"
done

tui_open termvt100 100 30 TERM=vt100
tui_start_nuvak termvt100 "$nuvak"
tui_expect_window termvt100
tui_type termvt100 $'ab\e[21~'
tui_expect termvt100 'Client'
tui_keys termvt100 Escape
tui_expect_gone termvt100 'Client'
tui_type termvt100 'c'
tui_expect termvt100 '^abc *$'
tui_screen_lacks termvt100 '21~' || tui_fail "TERM=vt100: F10 was typed: $TUI_LAST_SEEN"
tui_keys termvt100 C-q
tui_expect termvt100 '^nuvak ended: 0$'
tui_log "TERM=vt100: F10 opens the menu, nothing of it is typed"
