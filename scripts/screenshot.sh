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

# shellcheck source=tests/support/nuvak_driver.sh
source "$root/tests/support/nuvak_driver.sh"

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

e2e_picture_of "$out" ann bob
