#!/usr/bin/env bash
# Takes the README's screenshot: two nuvak windows in a secure conversation, under a private
# Xvfb, driven by the same functions as the end-to-end test. Writes docs/screenshot.png.
# Usage: scripts/screenshot.sh [path/to/nuvak]   (default: build/chat/nuvak)
#
# Needs ImageMagick (import, convert) besides what the test needs. It is not part of `make test`,
# so scripts/install-deps.sh does not install it: apt-get install imagemagick.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
nuvak=${1:-$root/build/chat/nuvak}
out=$root/docs/screenshot.png
[[ -x $nuvak ]] || { echo "build nuvak first (make build): $nuvak" >&2; exit 1; }

# shellcheck source=tests/e2e/nuvak_driver.sh
source "$root/tests/e2e/nuvak_driver.sh"

e2e_require_tools import convert
e2e_start_x
e2e_hold_conversation "$nuvak"

# Leave no selection behind from reading the transcripts, and rest the caret in the input lines.
for user in bob ann; do
  e2e_focus "${E2E_WIN[$user]}"
  e2e_click "${E2E_WIN[$user]}" "${E2E_AT_TRANSCRIPT[@]}"
  e2e_click "${E2E_WIN[$user]}" "${E2E_AT_INPUT_LINE[@]}"
done
sleep 0.5 # let both windows repaint

# The two windows, cut from the whole screen and laid on a plain background with a margin
# (there is no window manager, so nothing else is on the screen).
margin=16
declare -A geometry=()
for user in ann bob; do
  eval "$(e2e_xdo getwindowgeometry --shell "${E2E_WIN[$user]}")"
  geometry[$user]="$X $Y $WIDTH $HEIGHT"
done
read -r ax ay aw ah <<<"${geometry[ann]}"
read -r bx by bw bh <<<"${geometry[bob]}"
left=$((ax < bx ? ax : bx))
top=$((ay < by ? ay : by))
right=$((ax + aw > bx + bw ? ax + aw : bx + bw))
bottom=$((ay + ah > by + bh ? ay + ah : by + bh))

screen=$E2E_TMP/screen.png
import -window root "$screen"
convert -size $((right - left + 2 * margin))x$((bottom - top + 2 * margin)) xc:'#5b6e7f' \
  \( "$screen" -crop "${aw}x${ah}+${ax}+${ay}" +repage \) \
  -geometry "+$((ax - left + margin))+$((ay - top + margin))" -composite \
  \( "$screen" -crop "${bw}x${bh}+${bx}+${by}" +repage \) \
  -geometry "+$((bx - left + margin))+$((by - top + margin))" -composite \
  -strip -define png:compression-level=9 "$out"
e2e_log "wrote $out ($(stat -c %s "$out") bytes)"
