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

# Succeeds when NAME's transcript opens with the secure channel's line and its check code;
# keeps what it read in E2E_LAST_SEEN.
secure_line_shown() {
  E2E_LAST_SEEN=$(e2e_transcript "$1") || E2E_LAST_SEEN=""
  [[ ${E2E_LAST_SEEN%%$'\n'*} =~ ^'*** Secure connection: '.*' Check code: '[0-9]{4}' '[0-9]{4}$ ]]
}

# The driver's conversation between two new copies: they speak the secure channel, so both
# transcripts open with the same line, check code and all, before the join announcements.
hold_secure_conversation() {
  local nuvak=$1 port password="correct horse battery" secure chat="" i who text
  port=$(e2e_free_port) || exit 1
  e2e_start_nuvak ann "$nuvak"
  e2e_start_nuvak bob "$nuvak" 690 145 # beside Ann's window
  e2e_log "Ann listens on port $port"
  e2e_listen ann "${E2E_NICK[ann]}" "$port" "$password"
  e2e_log "Bob connects"
  e2e_connect bob "${E2E_NICK[bob]}" 127.0.0.1 "$port" "$password"

  e2e_wait "$E2E_STEP_SECONDS" secure_line_shown ann ||
    e2e_fail "Ann's transcript does not open with a secure connection: $E2E_LAST_SEEN"
  secure=${E2E_LAST_SEEN%%$'\n'*}
  e2e_expect_transcript ann "$secure"$'\n'"**** Bob has entered the chat."
  e2e_expect_transcript bob "$secure"$'\n'"**** Ann has entered the chat."
  for ((i = 0; i < ${#E2E_CONVERSATION[@]}; i += 2)); do
    who=${E2E_CONVERSATION[i]}
    text=${E2E_CONVERSATION[i + 1]}
    e2e_log "$who says: $text"
    e2e_say "$who" "$text"
    chat+=$'\n'"< ${E2E_NICK[$who]} >: $text"
    e2e_expect_transcript ann "$secure"$'\n'"**** Bob has entered the chat.$chat"
    e2e_expect_transcript bob "$secure"$'\n'"**** Ann has entered the chat.$chat"
  done
}

e2e_require_tools import convert
e2e_start_x
hold_secure_conversation "$nuvak"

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
