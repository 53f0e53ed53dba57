#!/usr/bin/env bash
# nuvak on a Wayland desktop: a headless weston compositor, a session that says it is Wayland,
# no X display. Qt must choose its Wayland platform, and the window must map and draw: the
# client's own protocol log shows a toplevel with nuvak's title that was configured and had a
# buffer committed to it. weston's screenshooter then takes a picture of the screen, kept as
# wayland-screenshot.png in the working directory. Exits 77 (skipped) where no compositor starts.
# Usage: wayland_test.sh path/to/nuvak
set -uo pipefail

nuvak=${1:?usage: $0 path/to/nuvak}
readonly TITLE="Nuvak Beta1 - encrypted chat by Quorvane"
readonly STEP_SECONDS=15

if ! command -v weston >/dev/null; then
  echo "SKIPPED: no weston to run a Wayland compositor: run scripts/install-deps.sh"
  exit 77
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/nuvak-wayland.XXXXXX")
chmod 700 "$tmp"
started=()
cleanup() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[i]}" 2>/dev/null && wait "${started[i]}" 2>/dev/null
  done
  rm -rf "$tmp"
}
trap cleanup EXIT

# Runs "$@" until it succeeds, for at most STEP_SECONDS.
wait_for() {
  local deadline=$((SECONDS + STEP_SECONDS))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

export XDG_RUNTIME_DIR=$tmp
unset DISPLAY QT_QPA_PLATFORM
socket=nuvak-test
# --debug offers the screenshooter; the pixman renderer draws the screen in memory.
weston --backend=headless-backend.so --use-pixman --width=800 --height=600 --idle-time=0 \
  --socket="$socket" --debug --log="$tmp/weston.log" >/dev/null 2>&1 &
weston=$!
started+=("$weston")
if ! wait_for test -S "$tmp/$socket"; then
  echo "SKIPPED: weston did not start: $(tail -n 5 "$tmp/weston.log" 2>/dev/null)"
  exit 77
fi
echo "weston listens on $socket"

# A Wayland session as a desktop sets it up; the client logs every protocol message it sends.
WAYLAND_DISPLAY=$socket XDG_SESSION_TYPE=wayland WAYLAND_DEBUG=client "$nuvak" \
  >"$tmp/nuvak.out" 2>"$tmp/nuvak.log" &
started+=($!)

log=$tmp/nuvak.log
# The toplevel, its configure acknowledged, and after that a buffer attached and committed.
drawn() {
  grep -qF "xdg_toplevel@" "$log" &&
    grep -qF ".set_title(\"$TITLE\")" "$log" &&
    awk '/xdg_surface@[0-9]+\.ack_configure/ { acked = 1 }
         acked && /wl_surface@[0-9]+\.attach\(wl_buffer@/ { attached = 1 }
         attached && /wl_surface@[0-9]+\.commit\(\)/ { found = 1; exit }
         END { exit !found }' "$log"
}
if ! wait_for drawn; then
  grep -m 3 -i -E 'platform plugin|could not|failed' "$log" >&2
  grep -q 'platform plugin "wayland"' "$log" &&
    echo "Qt's Wayland platform is missing: run scripts/install-deps.sh (qt6-wayland)" >&2
  echo "FAILED: nuvak's window did not map and draw on the Wayland display" >&2
  exit 1
fi
echo "nuvak's toplevel \"$TITLE\" was configured and drawn"

# A picture of the screen, for eyes; the screenshooter writes into its working directory.
if command -v weston-screenshooter >/dev/null; then
  sleep 1 # let the window's first frames reach the screen
  (cd "$tmp" && WAYLAND_DISPLAY=$socket timeout 10 weston-screenshooter) >/dev/null 2>&1
  shot=$(ls "$tmp"/wayland-screenshot-*.png 2>/dev/null | head -n 1)
  if [[ -n $shot && $(head -c 4 "$shot" | od -An -c | tr -d ' ') == '211PNG' ]]; then
    cp "$shot" wayland-screenshot.png
    echo "screenshot: $PWD/wayland-screenshot.png"
  else
    echo "FAILED: weston's screenshooter took no picture" >&2
    exit 1
  fi
fi
