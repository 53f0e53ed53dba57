#!/usr/bin/env bash
# Which face nuvak starts in, in a terminal (tmux): the terminal face where no desktop is named;
# with --terminal although a desktop is at hand; and after one line naming the display where
# the one named cannot be opened (never Qt's abort). Each case ends with Ctrl+Q and status 0.
# Exits 77 (skipped) when this nuvak has no terminal face.
# Usage: face_in_terminal_test.sh path/to/nuvak
set -euo pipefail

nuvak=${1:?usage: $0 path/to/nuvak}
# shellcheck source=tests/support/tui_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/tui_driver.sh"

tui_prepare "$nuvak"

stale=97
while [[ -e /tmp/.X11-unix/X$stale || -e /tmp/.X$stale-lock ]]; do stale=$((stale + 1)); done

# Each case: what it is | the variables of the terminal's environment | the arguments | what
# nuvak says on standard error before the terminal face starts (a pattern; empty: nothing).
cases=(
  "no desktop named|||"
  "--terminal with a desktop named|QT_QPA_PLATFORM=offscreen|--terminal|"
  "-t with a desktop named|QT_QPA_PLATFORM=offscreen|-t|"
  "a stale X display|DISPLAY=:$stale||^nuvak: cannot open the X display \":$stale\" named by DISPLAY\.\$"
  "a Wayland display nobody serves|WAYLAND_DISPLAY=nuvak-nobody||^nuvak: cannot open the Wayland display \"nuvak-nobody\" named by WAYLAND_DISPLAY\.\$"
)
i=0
for entry in "${cases[@]}"; do
  IFS='|' read -r what vars args said <<<"$entry"
  read -r -a varlist <<<"$vars"
  read -r -a arglist <<<"$args"
  name=case$i
  i=$((i + 1))
  tui_open "$name" 100 30 "${varlist[@]}"
  tui_start_nuvak "$name" "$nuvak" "${arglist[@]}"
  tui_expect_window "$name"
  if [[ -z $said ]]; then
    [[ ! -s $TUI_TMP/$name.err ]] || tui_fail "$what: nuvak said $(cat "$TUI_TMP/$name.err")"
  else
    lines=$(wc -l <"$TUI_TMP/$name.err")
    [[ $lines -eq 1 ]] && grep -Eq -- "$said" "$TUI_TMP/$name.err" ||
      tui_fail "$what: nuvak said \"$(cat "$TUI_TMP/$name.err")\", not one line /$said/"
  fi
  tui_keys "$name" C-q
  tui_expect "$name" '^nuvak ended: 0$'
  tui_log "$what: the terminal face${said:+, after: $(cat "$TUI_TMP/$name.err")}"
done
