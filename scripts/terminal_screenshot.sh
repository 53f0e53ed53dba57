#!/usr/bin/env bash
# Takes the README's picture of the terminal face: two nuvak terminal faces in a secure
# conversation, held by the same functions as the terminal tests (tests/support/tui_driver.sh),
# each shown by an xterm on a private Xvfb. Writes docs/terminal.png.
# Usage: scripts/terminal_screenshot.sh [path/to/nuvak]   (default: build/chat/nuvak)
#
# Needs ImageMagick (import, convert) besides what the tests need. It is not part of
# `make test`, so scripts/install-deps.sh does not install it: apt-get install imagemagick.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
nuvak=${1:-$root/build/chat/nuvak}
out=$root/docs/terminal.png
[[ -x $nuvak ]] || { echo "build nuvak first (make build): $nuvak" >&2; exit 1; }

# shellcheck source=tests/support/tui_driver.sh
source "$root/tests/support/tui_driver.sh"

readonly COLUMNS_EACH=92 ROWS_EACH=21
tui_require_tools xterm import convert
e2e_require_tools
export E2E_SCREEN=1600x720x24 # room for both terminals side by side
e2e_start_x
tui_begin
tui_hold_conversation "$nuvak" "$COLUMNS_EACH" "$ROWS_EACH"
tui_expect ann 'Connected to: 127\.0\.0\.1 \(secure\)'

# Each terminal shown by an xterm that attaches to it; tmux itself draws nothing of its own.
tui_tmux set-option -g status off >/dev/null
x=16
for user in ann bob; do
  xterm -fa 'DejaVu Sans Mono' -fs 10 -geometry "${COLUMNS_EACH}x${ROWS_EACH}+$x+16" \
    -title "$user" -bg white -fg black +sb -e tmux -S "$TUI_SOCKET" attach -t "$user" &
  E2E_STARTED+=($!)
  e2e_wait "$E2E_STEP_SECONDS" e2e_window_shown "$!" "^$user\$" ||
    e2e_fail "no xterm for $user"
  E2E_WIN[$user]=$(e2e_find_window "$!" "^$user\$")
  eval "$(e2e_xdo getwindowgeometry --shell "${E2E_WIN[$user]}")"
  x=$((X + WIDTH + 16))
done
sleep 1 # let both terminals draw

e2e_picture_of "$out" ann bob
