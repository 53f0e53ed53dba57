#!/usr/bin/env bash
# The menus and the About box of the terminal face, by the keys the manual gives: Alt+A opens
# the About box, Ctrl+W or Esc alone closes it; Esc then a letter does what Alt and the letter
# do; F10 opens the menu bar and Esc closes it again; at 80 x 24 the About box shows its whole
# text. Mode > Quit, and Ctrl+Q, then end the program and the shell is back.
# Usage: tui_about_test.sh path/to/nuvak
set -euo pipefail

nuvak=${1:?usage: $0 path/to/nuvak}
# shellcheck source=tests/support/tui_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/tui_driver.sh"

tui_prepare "$nuvak"
tui_open ann 100 30
tui_start_nuvak ann "$nuvak"
tui_expect_window ann

# Each way in: what it is, then the keys.
opens=("Alt+A|M-a" "Esc, then A|Escape a")
for entry in "${opens[@]}"; do
  what=${entry%%|*}
  read -r -a keys <<<"${entry#*|}"
  tui_keys ann "${keys[@]}"
  tui_expect ann 'About Nuvak'
  tui_expect ann 'Nuvak Beta 1, written by the Nuvak team'
  tui_expect ann 'Done and done'
  tui_keys ann C-w
  tui_expect_gone ann 'About Nuvak'
  tui_log "$what opens the About box, Ctrl+W closes it"
done

tui_keys ann M-a
tui_expect ann 'About Nuvak'
tui_keys ann Escape
tui_expect_gone ann 'About Nuvak'
tui_log "Esc alone closes the About box"

tui_keys ann F10
tui_expect ann 'Disconnect'
tui_keys ann Escape
tui_expect_gone ann 'Disconnect'
tui_log "F10 opens the menu bar, Esc closes it"

tui_keys ann C-q
tui_expect ann '^nuvak ended: 0$'
tui_expect ann "$TUI_PROMPT_LINE"

# The smallest terminal the manual promises: the About box holds every line of its text.
tui_open small 80 24
tui_start_nuvak small "$nuvak"
tui_expect_window small
tui_expect small 'F10 or Alt\+M: menu'
tui_keys small M-a
tui_expect small 'Nuvak Beta 1, written by the Nuvak team'
tui_expect small 'https://quorvane.example.org'
tui_expect small 'Done and done'
tui_screen_lacks small 'more' || tui_fail "the About box hides lines at 80 x 24:
$TUI_LAST_SEEN"
tui_keys small Escape
tui_expect_gone small 'About Nuvak'
tui_log "at 80 x 24 the About box shows its whole text"

tui_keys small M-m
tui_expect small 'Quit'
tui_keys small q
tui_expect small '^nuvak ended: 0$'
tui_log "Mode > Quit ends the program"
