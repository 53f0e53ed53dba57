#!/usr/bin/env bash
# The window of a real nuvak on a private X server opens at its designed size and grows: made
# taller and wider, its transcript shows more of its lines (read as a screen reader reads them),
# and the input line still takes what is typed at the window's new bottom; the window manager is
# asked never to make it smaller than designed, and to let it be maximised. Ctrl+Q then ends it.
# Usage: window_grows_test.sh path/to/nuvak
set -euo pipefail

nuvak=${1:?usage: $0 path/to/nuvak}
[[ -x $nuvak ]] || { echo "not a program: $nuvak" >&2; exit 1; }

# shellcheck source=tests/support/nuvak_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/nuvak_driver.sh"

e2e_require_tools dbus-run-session xprop
e2e_in_session_bus "$@"
e2e_start_x
e2e_start_nuvak ann "$nuvak" 0 0
win=${E2E_WIN[ann]}

rows_shown() { "$E2E_HERE/accessible_text.py" "${E2E_PID[ann]}" transcript 2>/dev/null | grep -c . || true; }
rows_above() { (($(rows_shown) > $1)); }
size_is() { [[ $(e2e_xdo getwindowgeometry "$win" | grep -o '[0-9]*x[0-9]*') == "$1" ]]; }

# Lines enough to fill any height: each Enter shows the line and the note that it went nowhere.
e2e_focus "$win"
e2e_click "$win" "${E2E_AT_INPUT_LINE[@]}"
for i in $(seq 1 25); do
  e2e_type "line $i"
  e2e_xdo key Return
done
e2e_wait "$E2E_STEP_SECONDS" rows_above 10 || e2e_fail "the transcript shows $(rows_shown) rows"
designed=$(rows_shown)
read -r width height < <(e2e_xdo getwindowgeometry "$win" | grep -o '[0-9]*x[0-9]*' | tr x ' ')
e2e_log "at its designed size (${width}x$height) the transcript shows $designed rows"

e2e_xdo windowsize --sync "$win" 800 $((height + 300)) >/dev/null
e2e_wait "$E2E_STEP_SECONDS" rows_above $((designed + 10)) ||
  e2e_fail "300 pixels taller, the transcript shows $(rows_shown) rows, at first $designed"
e2e_log "300 pixels taller and wider: $(rows_shown) rows"

# The input line went down with the window's bottom: typed there, the line arrives.
e2e_focus "$win"
e2e_click "$win" 200 $((height + 300 - 30))
e2e_type "at the new bottom"
e2e_xdo key Return
e2e_wait "$E2E_STEP_SECONDS" bash -c \
  "'$E2E_HERE/accessible_text.py' ${E2E_PID[ann]} transcript | grep -q 'at the new bottom'" ||
  e2e_fail "a line typed at the window's new bottom did not arrive"
e2e_log "the input line keeps to the bottom"

# What the window manager is told (there is none here to keep to it).
hints=$(xprop -id "$win" WM_NORMAL_HINTS)
grep -q "minimum size: $width by $height" <<<"$hints" ||
  e2e_fail "the window's least size is not ${width}x$height: $hints"
grep -q "maximum size" <<<"$hints" && e2e_fail "the window has a greatest size: $hints"
e2e_log "it asks never to be smaller than designed, and has no greatest size"

e2e_focus "$win"
e2e_xdo key ctrl+q
e2e_wait "$E2E_STEP_SECONDS" e2e_gone "${E2E_PID[ann]}" || e2e_fail "Ctrl+Q did not end nuvak"
e2e_log "Ctrl+Q ends it"
