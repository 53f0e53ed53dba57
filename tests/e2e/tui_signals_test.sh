#!/usr/bin/env bash
# Every way of ending the terminal face besides Ctrl+Q ends it as closing the window does: the
# secure conversation closes cleanly (the other side reads "*** The other side left."), and the
# terminal is left as it was found: the shell's prompt back on the normal screen, the
# alternate screen left, the cursor shown, no mouse or keypad mode on, and the line discipline
# sane (echo, canonical input, signals, flow control as they were found).
# Usage: tui_signals_test.sh path/to/nuvak
set -euo pipefail

nuvak=${1:?usage: $0 path/to/nuvak}
# shellcheck source=tests/support/tui_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/tui_driver.sh"

tui_prepare "$nuvak"

# tmux's own view of a pane's modes: each must be back to what a shell has.
modes='#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_button_flag} #{mouse_standard_flag} #{keypad_flag}'
tui_open ann 132 32
tui_open bob 132 32
tui_run bob "stty -g >$TUI_TMP/stty.before"
e2e_wait "$TUI_STEP_SECONDS" test -s "$TUI_TMP/stty.before" || tui_fail "no stty -g"
modes_before=$(tui_tmux display-message -p -t bob "$modes")

tui_start_nuvak ann "$nuvak"
tui_expect_window ann
port=$(e2e_free_port)
password="ends the same way"
tui_listen ann Ann "$port" "$password"

# Each way out: how it is given, then the keys or the signal.
ways=("Ctrl+C|keys C-c" "SIGTERM|signal TERM" "SIGHUP|signal HUP")
for way in "${ways[@]}"; do
  what=${way%%|*}
  read -r how arg <<<"${way#*|}"
  tui_start_nuvak bob "$nuvak"
  tui_expect_window bob
  tui_connect bob Bob 127.0.0.1 "$port" "$password"
  tui_expect bob "$TUI_SECURE_NOTE"
  tui_expect ann '\*\*\*\* Bob has entered the chat\.'
  if [[ $how == keys ]]; then
    tui_keys bob "$arg"
  else
    kill -s "$arg" "$(tui_pid bob)"
  fi
  tui_expect bob '^nuvak ended: [0-9]+$'
  tui_expect bob "$TUI_PROMPT_LINE"
  tui_expect ann '\*\*\* The other side left\.'
  modes_after=$(tui_tmux display-message -p -t bob "$modes")
  [[ $modes_after == "$modes_before" ]] ||
    tui_fail "$what left the terminal's modes at '$modes_after', not '$modes_before' (alternate screen, cursor, mouse, keypad)"
  rm -f "$TUI_TMP/stty.after"
  tui_run bob "stty -g >$TUI_TMP/stty.after"
  e2e_wait "$TUI_STEP_SECONDS" test -s "$TUI_TMP/stty.after" || tui_fail "no stty -g after $what"
  cmp -s "$TUI_TMP/stty.before" "$TUI_TMP/stty.after" ||
    tui_fail "$what left the line discipline changed: $(cat "$TUI_TMP/stty.after"), not $(cat "$TUI_TMP/stty.before")"
  [[ ! -s $TUI_TMP/bob.err ]] || tui_fail "$what: nuvak said $(cat "$TUI_TMP/bob.err")"
  tui_log "$what: the terminal is as it was, and Ann read that Bob left"
  # Ann's nuvak asks again where to listen, as after every conversation.
  tui_fill_server_setup ann Ann "$port" "$password"
  tui_run bob clear
done
