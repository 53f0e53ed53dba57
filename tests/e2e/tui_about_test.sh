#!/usr/bin/env bash
# The menus and the About box of the terminal face, by the keys the manual gives: Alt+A opens
# the About box, Ctrl+W closes it; Esc then a letter does what Alt and the letter do; F10 opens
# the menu bar and Esc closes it again. Ctrl+Q then ends the program and the shell is back.
# Usage: tui_about_test.sh path/to/nuvak
set -euo pipefail

nuvak=${1:?usage: $0 path/to/nuvak}
# shellcheck source=tests/e2e/tui_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/tui_driver.sh"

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

tui_keys ann F10
tui_expect ann 'Disconnect'
tui_keys ann Escape
tui_expect_gone ann 'Disconnect'
tui_log "F10 opens the menu bar, Esc closes it"

tui_keys ann C-q
tui_expect ann '^nuvak ended: 0$'
tui_expect ann "$TUI_PROMPT_LINE"
