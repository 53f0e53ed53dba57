# shellcheck shell=bash
# Drives real nuvak windows on a private X server the way two users would: keyboard and mouse
# only. Sourced by tests/e2e/conversation_test.sh and scripts/screenshot.sh; it defines functions
# and runs nothing by itself.
#
# Needs Xvfb, xdotool and xclip (scripts/install-deps.sh installs them). There is no window
# manager: windows have no frames, and the driver gives the keyboard focus itself.
#
# Every wait is bounded, and everything started here is ended on exit (e2e_cleanup, set as the
# EXIT trap by e2e_start_x).

# Users by name: the nuvak process of each and its main window.
declare -gA E2E_PID=()
# The copies whose "Open the port on the router" is off: the conversations here stay on this
# machine, and no router of its network is asked. The box keeps its state for the next dialog.
declare -gA E2E_ROUTER_OFF=()
declare -gA E2E_WIN=()
E2E_STARTED=() # every process started here, in starting order
E2E_TMP=""

# Seconds that one step may take before the run counts as failed. Generous, because the test
# shares the machine with the rest of the suite.
E2E_STEP_SECONDS=${E2E_STEP_SECONDS:-10}

# Points inside the controls, relative to their window's top-left corner. The chat window has
# its menu bar (19 high) above the designed client area; the setup dialog's page control stands
# at 7,4 and its tab row takes 25 pixels.
readonly E2E_AT_TRANSCRIPT=(200 100)
readonly E2E_AT_INPUT_LINE=(200 294)
readonly E2E_AT_NICK=(90 71)
readonly E2E_AT_HOST=(90 119)
readonly E2E_AT_PORT=(90 167)
readonly E2E_AT_BUTTON=(125 273)

e2e_log() { echo "e2e: $*" >&2; }

e2e_fail() {
  echo "e2e: FAILED: $*" >&2
  exit 1
}

# Monotonic enough for timeouts: microseconds since the epoch, locale-proof.
e2e_now_us() { echo "${EPOCHREALTIME//[^0-9]/}"; }

# Runs "$@" again and again until it succeeds or SECONDS have gone by.
e2e_wait() {
  local seconds=$1
  shift
  local deadline=$(($(e2e_now_us) + seconds * 1000000))
  until "$@"; do
    (($(e2e_now_us) < deadline)) || return 1
    sleep 0.1
  done
}

# xdotool with a bound on every call: some of its --sync waits have none of their own.
e2e_xdo() { timeout "$E2E_STEP_SECONDS" xdotool "$@"; }

e2e_require_tools() {
  local tool missing=()
  for tool in Xvfb xdotool xclip "$@"; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  ((${#missing[@]} == 0)) ||
    e2e_fail "missing ${missing[*]}: run scripts/install-deps.sh"
}

e2e_cleanup() {
  set +e # end everything, whatever fails on the way
  local i pid
  for ((i = ${#E2E_STARTED[@]} - 1; i >= 0; i--)); do
    pid=${E2E_STARTED[i]}
    kill "$pid" 2>/dev/null || continue
    # Give it a moment to end cleanly, then make sure.
    e2e_wait 3 e2e_gone "$pid" || kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true # its status is that of the signal
  done
  E2E_STARTED=()
  [[ -n $E2E_TMP ]] && rm -rf "$E2E_TMP"
  E2E_TMP=""
}

e2e_gone() { ! kill -0 "$1" 2>/dev/null; }

# Starts Xvfb on a display that nobody uses and points DISPLAY at it; E2E_SCREEN may give
# another screen than 1280x720x24.
e2e_start_x() {
  trap e2e_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/nuvak-e2e.XXXXXX")
  Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1280x720x24}" -nolisten tcp -noreset \
    3>"$E2E_TMP/display" >"$E2E_TMP/xvfb.log" 2>&1 &
  E2E_STARTED+=($!)
  e2e_wait "$E2E_STEP_SECONDS" test -s "$E2E_TMP/display" ||
    e2e_fail "Xvfb did not start: $(cat "$E2E_TMP/xvfb.log")"
  DISPLAY=":$(head -n 1 "$E2E_TMP/display")"
  export DISPLAY
  # The real X11 platform, whatever the caller's environment says.
  export QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
  export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  e2e_log "X server on $DISPLAY"
  # The accessibility bus, through which a test reads what a screen reader would: inside a
  # session bus of the test's own (see e2e_in_session_bus).
  if [[ -n ${E2E_SESSION_BUS:-} ]]; then
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_TMP/atspi.log" 2>&1 &
    E2E_STARTED+=($!)
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  fi
}

# Runs the calling script again inside a session bus of its own, unless it runs in one already.
e2e_in_session_bus() {
  [[ -n ${E2E_SESSION_BUS:-} ]] && return 0
  command -v dbus-run-session >/dev/null ||
    e2e_fail "missing dbus-run-session: run scripts/install-deps.sh"
  E2E_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
}

# NAME's status bar, as the accessibility bus tells it.
E2E_HERE=$(dirname "${BASH_SOURCE[0]}")
e2e_status() { "$E2E_HERE/accessible_text.py" "${E2E_PID[$1]}" status 2>/dev/null; }
e2e_status_is() {
  E2E_LAST_SEEN=$(e2e_status "$1") || E2E_LAST_SEEN=""
  [[ $E2E_LAST_SEEN == $2 ]]
}
e2e_expect_status() {
  e2e_wait "$E2E_STEP_SECONDS" e2e_status_is "$1" "$2" ||
    e2e_fail "$1's status bar says \"$E2E_LAST_SEEN\", not \"$2\""
}

# The first visible window of process PID whose title matches the regular expression TITLE.
e2e_find_window() {
  local pid=$1 title=$2
  e2e_xdo search --all --onlyvisible --pid "$pid" --name "$title" 2>/dev/null | head -n 1
}

e2e_window_shown() { [[ -n $(e2e_find_window "$1" "$2") ]]; }
e2e_window_hidden() { [[ -z $(e2e_find_window "$1" "$2") ]]; }

# Gives WINDOW the keyboard focus, as a click on its title bar would under a window manager.
e2e_focus() { e2e_xdo windowfocus --sync "$1"; }

e2e_click() {
  local window=$1 x=$2 y=$3
  e2e_xdo mousemove --window "$window" "$x" "$y" click 1
}

e2e_type() { e2e_xdo type --delay 15 -- "$1"; }

# Starts a nuvak for user NAME from the program NUVAK and moves its window to X,Y (the first one
# may stay where it opens).
e2e_start_nuvak() {
  local name=$1 nuvak=$2 x=${3:-} y=${4:-}
  "$nuvak" >"$E2E_TMP/$name.log" 2>&1 &
  local pid=$!
  E2E_STARTED+=("$pid")
  E2E_PID[$name]=$pid
  unset "E2E_ROUTER_OFF[$name]"
  e2e_wait "$E2E_STEP_SECONDS" e2e_window_shown "$pid" '^Nuvak Beta1' ||
    e2e_fail "the window of $name's nuvak did not show: $(cat "$E2E_TMP/$name.log")"
  E2E_WIN[$name]=$(e2e_find_window "$pid" '^Nuvak Beta1')
  if [[ -n $x ]]; then
    e2e_xdo windowmove --sync "${E2E_WIN[$name]}" "$x" "$y" >/dev/null
  fi
}

# Chooses an item of the Mode menu of NAME's window by its access key (c or s) and waits for the
# setup dialog titled TITLE, whose window id it prints.
e2e_choose_mode() {
  local name=$1 key=$2 title=$3
  e2e_focus "${E2E_WIN[$name]}"
  e2e_xdo key alt+m
  sleep 0.2 # let the menu open before its item's key arrives
  e2e_xdo key "$key"
  e2e_wait "$E2E_STEP_SECONDS" e2e_window_shown "${E2E_PID[$name]}" "^$title\$" ||
    e2e_fail "no $title dialog on $name's window"
  e2e_find_window "${E2E_PID[$name]}" "^$title\$"
}

# Replaces the whole text of the edit that has the focus.
e2e_retype() {
  e2e_xdo key ctrl+a
  e2e_type "$1"
}

e2e_wait_dialog_closed() {
  local name=$1 title=$2
  e2e_wait "$E2E_STEP_SECONDS" e2e_window_hidden "${E2E_PID[$name]}" "^$title\$" ||
    e2e_fail "the $title dialog of $name stayed open"
}

# Mode > Server, fills the Server Setup dialog and presses Listen by its access key; returns once
# the port listens. Each edit is reached with the mouse where the focus may not stand, and Tab
# then goes down the dialog's focus order.
e2e_listen() {
  local name=$1 nick=$2 port=$3 password=$4 dialog
  dialog=$(e2e_choose_mode "$name" s "Server Setup") || exit 1
  e2e_focus "$dialog"
  e2e_click "$dialog" "${E2E_AT_NICK[@]}"
  e2e_type "$nick"
  e2e_click "$dialog" "${E2E_AT_PORT[@]}"
  e2e_retype "$port"
  e2e_xdo key Tab
  e2e_retype "$password"
  if [[ -z ${E2E_ROUTER_OFF[$name]:-} ]]; then
    e2e_xdo key alt+r
    E2E_ROUTER_OFF[$name]=1
  fi
  e2e_xdo key alt+l
  e2e_wait_dialog_closed "$name" "Server Setup"
  e2e_wait "$E2E_STEP_SECONDS" e2e_port_listens "$port" ||
    e2e_fail "$name's nuvak does not listen on port $port"
}

# Mode > Client, fills the Client Setup dialog along its focus order (nick, host, port,
# password) and clicks Connect!.
e2e_connect() {
  local name=$1 nick=$2 host=$3 port=$4 password=$5 dialog
  dialog=$(e2e_choose_mode "$name" c "Client Setup") || exit 1
  e2e_focus "$dialog"
  e2e_click "$dialog" "${E2E_AT_NICK[@]}"
  e2e_type "$nick"
  e2e_click "$dialog" "${E2E_AT_HOST[@]}"
  e2e_retype "$host"
  e2e_xdo key Tab
  e2e_retype "$port"
  e2e_xdo key Tab
  e2e_retype "$password"
  e2e_click "$dialog" "${E2E_AT_BUTTON[@]}"
  e2e_wait_dialog_closed "$name" "Client Setup"
}

# Types TEXT into the input line of NAME's window and presses Enter.
e2e_say() {
  local name=$1 text=$2
  e2e_focus "${E2E_WIN[$name]}"
  e2e_click "${E2E_WIN[$name]}" "${E2E_AT_INPUT_LINE[@]}"
  e2e_type "$text"
  e2e_xdo key Return
}

# Prints the transcript of NAME's window: select all, copy, read the clipboard.
e2e_transcript() {
  local window=${E2E_WIN[$1]}
  e2e_focus "$window"
  e2e_click "$window" "${E2E_AT_TRANSCRIPT[@]}"
  e2e_xdo key ctrl+a ctrl+c
  timeout 2 xclip -o -selection clipboard 2>/dev/null
}

# Succeeds when NAME's transcript is exactly EXPECTED; keeps what it read in E2E_LAST_SEEN.
E2E_LAST_SEEN=""
e2e_transcript_is() {
  E2E_LAST_SEEN=$(e2e_transcript "$1") || E2E_LAST_SEEN=""
  [[ $E2E_LAST_SEEN == "$2" ]]
}

# Waits until NAME's transcript reads EXPECTED (lines joined by newlines), else fails showing both.
e2e_expect_transcript() {
  local name=$1 expected=$2
  e2e_wait "$E2E_STEP_SECONDS" e2e_transcript_is "$name" "$expected" ||
    e2e_fail "$name's transcript is not as expected.
--- expected:
$expected
--- seen:
$E2E_LAST_SEEN"
}

e2e_port_listens() {
  local hex
  printf -v hex '%04X' "$1"
  awk -v port=":$hex" '$4 == "0A" && substr($2, length($2) - 4) == port { found = 1 }
                       END { exit !found }' /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

# Prints a port of the ephemeral range that no local socket uses at the moment.
e2e_free_port() {
  local low high port hex tries
  read -r low high </proc/sys/net/ipv4/ip_local_port_range
  for ((tries = 0; tries < 100; tries++)); do
    port=$((low + (RANDOM * 32768 + RANDOM) % (high - low + 1)))
    printf -v hex '%04X' "$port"
    if ! awk -v port=":$hex" 'FNR > 1 && substr($2, length($2) - 4) == port { found = 1 }
                              END { exit !found }' /proc/net/tcp /proc/net/tcp6 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  e2e_fail "no free port found"
}

# What the two users say, in turn: who, then the line.
E2E_CONVERSATION=(
  ann "Hi Bob, can you read me?"
  bob "Loud and clear, Ann."
  ann "Good: same password on both sides."
  bob "Then nobody else reads <this> & \"that\"."
)
declare -gA E2E_NICK=([ann]=Ann [bob]=Bob)

# The conversation of two users, Ann listening and Bob connecting to 127.0.0.1 under the same
# password, with the program NUVAK. Every step waits until both transcripts show what each user
# should see, so a line that one side cannot read fails the run.
# Succeeds once NAME's transcript begins with the note of a secure connection.
e2e_secure_opening() {
  E2E_LAST_SEEN=$(e2e_transcript "$1") || E2E_LAST_SEEN=""
  [[ $E2E_LAST_SEEN == "*** Secure connection: "* ]]
}

e2e_hold_conversation() {
  local nuvak=$1 port password="correct horse battery"
  port=$(e2e_free_port) || exit 1

  e2e_start_nuvak ann "$nuvak"
  e2e_start_nuvak bob "$nuvak" 690 145 # beside Ann's window
  e2e_log "Ann listens on port $port"
  e2e_listen ann "${E2E_NICK[ann]}" "$port" "$password"
  e2e_log "Bob connects"
  e2e_connect bob "${E2E_NICK[bob]}" 127.0.0.1 "$port" "$password"

  # Two new copies speak the secure channel: both show the same check code, then the other's
  # join announcement, as its first frame.
  local secure="*** Secure connection: the password matched; lines are encrypted and authenticated. Check code: "
  e2e_wait "$E2E_STEP_SECONDS" e2e_secure_opening ann ||
    e2e_fail "Ann's transcript does not open securely:
$E2E_LAST_SEEN"
  local code=${E2E_LAST_SEEN:${#secure}:9}
  [[ $code =~ ^[0-9]{4}\ [0-9]{4}$ ]] || e2e_fail "not a check code: \"$code\""
  e2e_log "check code $code"
  local opening_ann="$secure$code"$'\n'"**** Bob has entered the chat."
  local opening_bob="$secure$code"$'\n'"**** Ann has entered the chat."
  local chat="" i who text
  e2e_expect_transcript ann "$opening_ann"
  e2e_expect_transcript bob "$opening_bob"
  for ((i = 0; i < ${#E2E_CONVERSATION[@]}; i += 2)); do
    who=${E2E_CONVERSATION[i]}
    text=${E2E_CONVERSATION[i + 1]}
    e2e_log "$who says: $text"
    e2e_say "$who" "$text"
    chat+=$'\n'"< ${E2E_NICK[$who]} >: $text"
    # Both sides show the line before the next one goes: nothing frames a message on the wire,
    # and a user, too, waits for the answer.
    e2e_expect_transcript ann "$opening_ann$chat"
    e2e_expect_transcript bob "$opening_bob$chat"
  done
}

# Writes a picture of the windows of users A and B to OUT (PNG): both cut from the whole screen
# and laid on a plain background with a margin, where they stand (there is no window manager,
# so nothing else is on the screen). Needs ImageMagick (import, convert).
e2e_picture_of() {
  local out=$1 a=$2 b=$3 margin=16 user X Y WIDTH HEIGHT
  local -A geometry=()
  for user in "$a" "$b"; do
    eval "$(e2e_xdo getwindowgeometry --shell "${E2E_WIN[$user]}")"
    geometry[$user]="$X $Y $WIDTH $HEIGHT"
  done
  local ax ay aw ah bx by bw bh
  read -r ax ay aw ah <<<"${geometry[$a]}"
  read -r bx by bw bh <<<"${geometry[$b]}"
  local left=$((ax < bx ? ax : bx)) top=$((ay < by ? ay : by))
  local right=$((ax + aw > bx + bw ? ax + aw : bx + bw))
  local bottom=$((ay + ah > by + bh ? ay + ah : by + bh))
  local screen=$E2E_TMP/screen.png
  import -window root "$screen"
  convert -size $((right - left + 2 * margin))x$((bottom - top + 2 * margin)) xc:'#5b6e7f' \
    \( "$screen" -crop "${aw}x${ah}+${ax}+${ay}" +repage \) \
    -geometry "+$((ax - left + margin))+$((ay - top + margin))" -composite \
    \( "$screen" -crop "${bw}x${bh}+${bx}+${by}" +repage \) \
    -geometry "+$((bx - left + margin))+$((by - top + margin))" -composite \
    -strip -define png:compression-level=9 "$out"
  e2e_log "wrote $out ($(stat -c %s "$out") bytes)"
}
