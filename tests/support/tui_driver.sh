# shellcheck shell=bash
# Drives nuvak's terminal face in real terminals: each user gets a tmux session of a tmux server
# private to the run (its own socket), with a plain interactive shell in it; keys go in with
# send-keys and the screen comes back with capture-pane, as a user sees it. Sourced by the
# terminal tests in tests/e2e and tests/desktop and by the terminal benches; it defines
# functions and runs nothing by itself.
#
# Every wait is bounded, and the tmux server with everything in it is ended on exit
# (tui_cleanup, the EXIT trap set by tui_begin), together with what the window driver started.

# The window driver's waits, ports and windows, for tests that hold both faces.
# shellcheck source=tests/support/nuvak_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/nuvak_driver.sh"

TUI_TMP=""
TUI_SOCKET=""
# Seconds that one step may take before the run counts as failed. Generous: the suite shares
# the machine.
TUI_STEP_SECONDS=${TUI_STEP_SECONDS:-10}
# What the shell in each session shows when it waits for a command.
readonly TUI_PROMPT='tui$ '
# A row that holds the prompt and nothing typed after it.
readonly TUI_PROMPT_LINE='^tui\$ *$'
TUI_LAST_SEEN=""

tui_log() { echo "tui: $*" >&2; }

tui_fail() {
  echo "tui: FAILED: $*" >&2
  exit 1
}

# -u: UTF-8 whatever the locale of the caller.
tui_tmux() { timeout "$TUI_STEP_SECONDS" tmux -u -S "$TUI_SOCKET" "$@"; }

tui_require_tools() {
  local tool missing=()
  for tool in tmux "$@"; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  ((${#missing[@]} == 0)) || tui_fail "missing ${missing[*]}: run scripts/install-deps.sh"
}

tui_cleanup() {
  set +e
  if [[ -n $TUI_SOCKET && -S $TUI_SOCKET ]]; then
    # Ends every session and the programs in them (they get SIGHUP).
    timeout 5 tmux -S "$TUI_SOCKET" kill-server 2>/dev/null
  fi
  e2e_cleanup
  [[ -n $TUI_TMP ]] && rm -rf "$TUI_TMP"
  TUI_TMP=""
}

# Makes the run's directory and its tmux socket; cleans both up on exit, and whatever the
# window driver started (call it after e2e_start_x).
tui_begin() {
  trap tui_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  TUI_TMP=$(mktemp -d "${TMPDIR:-/tmp}/nuvak-tui.XXXXXX")
  TUI_SOCKET=$TUI_TMP/tmux.socket
}

# Opens a W x H terminal named NAME with an interactive shell in it, in an environment without
# a desktop: nuvak started there chooses the terminal face by itself. Extra VAR=value words
# after H go into that environment.
tui_open() {
  local name=$1 width=$2 height=$3
  shift 3
  local rc=$TUI_TMP/$name.bashrc
  # The prompt, no history file, no job-control noise.
  printf 'PS1=%q\nunset HISTFILE\n' "$TUI_PROMPT" >"$rc"
  # -f /dev/null: none of the machine's tmux settings. The environment is made afresh, with the
  # kind of terminal that tmux is (ncurses-base describes it), and a sanitizer build's options.
  local keep=() option
  for option in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
    [[ -z ${!option:-} ]] || keep+=("$option=${!option}")
  done
  tui_tmux -f /dev/null new-session -d -s "$name" -x "$width" -y "$height" \
    env -i PATH="$PATH" HOME="$TUI_TMP" TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    XDG_RUNTIME_DIR="$TUI_TMP" "${keep[@]}" "$@" bash --noprofile --rcfile "$rc" -i ||
    tui_fail "tmux did not open a terminal for $name"
  # The session outlives its first client; a pane whose shell ends stays for reading.
  tui_tmux set-option -g remain-on-exit on >/dev/null
  e2e_wait "$TUI_STEP_SECONDS" tui_screen_has "$name" "$TUI_PROMPT_LINE" ||
    tui_fail "no shell prompt in $name's terminal: $TUI_LAST_SEEN"
}

# The screen of NAME's terminal as it is shown now, one line per row, blanks at the end cut.
tui_screen() { tui_tmux capture-pane -p -t "$1"; }

# Succeeds when some row of NAME's screen matches the extended regular expression PATTERN;
# keeps the screen in TUI_LAST_SEEN.
tui_screen_has() {
  TUI_LAST_SEEN=$(tui_screen "$1") || TUI_LAST_SEEN=""
  grep -Eq -- "$2" <<<"$TUI_LAST_SEEN"
}
tui_screen_lacks() { ! tui_screen_has "$@"; }

# Waits until NAME's screen shows PATTERN, else fails showing the screen.
tui_expect() {
  local name=$1 pattern=$2
  e2e_wait "$TUI_STEP_SECONDS" tui_screen_has "$name" "$pattern" ||
    tui_fail "$name's screen does not show /$pattern/:
$TUI_LAST_SEEN"
}

tui_expect_gone() {
  local name=$1 pattern=$2
  e2e_wait "$TUI_STEP_SECONDS" tui_screen_lacks "$name" "$pattern" ||
    tui_fail "$name's screen still shows /$pattern/:
$TUI_LAST_SEEN"
}

# Keys by tmux's names (Enter, Tab, BTab, M-m, C-q, Escape, PageUp, ...).
tui_keys() {
  local name=$1
  shift
  tui_tmux send-keys -t "$name" "$@"
}

# Text typed as it stands.
tui_type() { tui_tmux send-keys -t "$1" -l -- "$2"; }

# Runs a command line in NAME's shell.
tui_run() {
  tui_type "$1" "$2"
  tui_keys "$1" Enter
}

# Starts NUVAK (with ARGS) from NAME's shell; the shell prints the status once it ends. The
# process id lands in $TUI_TMP/NAME.pid, standard error in $TUI_TMP/NAME.err.
tui_start_nuvak() {
  local name=$1 nuvak
  nuvak=$(realpath "$2")
  shift 2
  local args="" arg
  for arg in "$@"; do args+=" $(printf '%q' "$arg")"; done
  rm -f "$TUI_TMP/$name.pid"
  tui_run "$name" "clear; sh -c 'echo \$\$ >$TUI_TMP/$name.pid; exec $(printf '%q' "$nuvak")$args' \
2>$TUI_TMP/$name.err; echo \"nuvak ended: \$?\""
  e2e_wait "$TUI_STEP_SECONDS" test -s "$TUI_TMP/$name.pid" || tui_fail "$name's nuvak did not start"
}

tui_pid() { cat "$TUI_TMP/$1.pid"; }

# What every terminal test does first: the tools there, the run's tmux server, and a NUVAK with
# a terminal face (else exit 77, skipped).
tui_prepare() {
  tui_require_tools
  tui_begin
  tui_require_face "$1"
}

# Exits 77 (skipped) when NUVAK has no terminal face built in, so that such a build skips the
# terminal tests; call after tui_begin.
tui_require_face() {
  local nuvak=$1
  tui_open probe 80 24
  tui_start_nuvak probe "$nuvak" --terminal
  e2e_wait "$TUI_STEP_SECONDS" tui_face_answered probe ||
    tui_fail "nuvak --terminal neither drew nor said why: $TUI_LAST_SEEN $(cat "$TUI_TMP/probe.err")"
  if grep -qi 'the terminal face is not built in' "$TUI_TMP/probe.err"; then
    echo "SKIPPED: this nuvak has no terminal face: $(cat "$TUI_TMP/probe.err")"
    exit 77
  fi
  tui_keys probe C-q
  tui_expect probe '^nuvak ended: 0$'
  tui_tmux kill-session -t probe
}
tui_face_answered() { [[ -s $TUI_TMP/$1.err ]] || tui_screen_has "$1" "$TUI_MENU_BAR"; }

# Waits until NAME's nuvak shows its chat window: the menu bar on the first row.
readonly TUI_MENU_BAR='^ *Mode +About'
tui_expect_window() { tui_expect "$1" "$TUI_MENU_BAR"; }

# Empties the focused edit with End and Backspace, whatever entering it did to its text; enough
# for the longest text the tests type (an onion address with its 56 letters and ".onion").
tui_clear_edit() {
  local name=$1
  tui_keys "$name" End
  local i keys=()
  for ((i = 0; i < 72; i++)); do keys+=(BSpace); done
  tui_keys "$name" "${keys[@]}"
}

tui_fill() {
  tui_clear_edit "$1"
  tui_type "$1" "$2"
}

# The row of the screen on which NAME's cursor stands, and the first row that matches PATTERN.
tui_cursor_row() { tui_tmux display-message -p -t "$1" '#{cursor_y}'; }
tui_row_of() { tui_screen "$1" | grep -n -m1 -E -- "$2" | cut -d: -f1 | awk '{ print $1 - 1 }'; }

# Tabs NAME's setup dialog round to its nick edit, the first of its focus order: a dialog opens
# with the focus in its first empty edit, which depends on what was typed the time before.
tui_focus_nick() {
  local name=$1 i nick host cursor
  for ((i = 0; i < 10; i++)); do
    nick=$(tui_row_of "$name" 'Nick:') host=$(tui_row_of "$name" 'Host/IP:')
    cursor=$(tui_cursor_row "$name")
    if [[ -n $nick && -n $host ]] && ((cursor > nick && cursor < host)); then return 0; fi
    tui_keys "$name" Tab
    sleep 0.1
  done
  tui_fail "the focus does not reach the nick of $name's dialog"
}

# Fills the Server Setup dialog that opens or stands open on NAME's screen, down its focus
# order: nick, port (the host is shown disabled), password, the check boxes.
tui_server_fields() {
  local name=$1 nick=$2 port=$3 password=$4
  tui_expect "$name" 'Server Setup'
  tui_focus_nick "$name"
  tui_fill "$name" "$nick"
  tui_keys "$name" Tab
  tui_fill "$name" "$port"
  tui_keys "$name" Tab
  tui_fill "$name" "$password"
  tui_keys "$name" Tab Tab # secure peers only, then the router's box
  # The tests keep this machine's own router out of it; the box keeps its state between dialogs.
  if tui_screen_has "$name" '\[x\] Open the port on'; then
    tui_keys "$name" Space
    tui_expect "$name" '\[ \] Open the port on'
  fi
  # The onion box: on when TUI_ONION is 1 (the onion tests), off otherwise.
  tui_keys "$name" Tab
  local onion_box='\[x\] Listen on an onion' wanted=${TUI_ONION:-0}
  if { [[ $wanted == 1 ]] && tui_screen_lacks "$name" "$onion_box"; } ||
    { [[ $wanted != 1 ]] && tui_screen_has "$name" "$onion_box"; }; then
    tui_keys "$name" Space
  fi
  if [[ $wanted == 1 ]]; then
    tui_expect "$name" "$onion_box"
  else
    tui_expect "$name" '\[ \] Listen on an onion'
  fi
}

# The Server Setup dialog filled, and Listen by its access key; returns once the port listens.
tui_fill_server_setup() {
  local name=$1 port=$3
  tui_server_fields "$@"
  tui_keys "$name" M-l
  tui_expect_gone "$name" 'Server Setup'
  # TUI_LISTEN_WAIT=0: the test expects the listener to close at once (an onion listener
  # without tor).
  [[ ${TUI_LISTEN_WAIT:-1} == 0 ]] || e2e_wait "$TUI_STEP_SECONDS" e2e_port_listens "$port" ||
    tui_fail "$name's nuvak does not listen on port $port"
}

# Mode > Server, then the Server Setup dialog filled, and Listen.
tui_listen() {
  local name=$1
  tui_keys "$name" M-m
  tui_expect "$name" 'Server'
  tui_keys "$name" s
  tui_fill_server_setup "$@"
}

# Mode > Client, then the Client Setup dialog down its focus order (nick, host, port, password),
# and Connect! by its access key.
tui_connect() {
  tui_client_fields "$@"
  tui_keys "$1" M-c
  tui_expect_gone "$1" 'Client Setup'
}

# Mode > Client and the Client Setup dialog's fields, without pressing Connect!.
tui_client_fields() {
  local name=$1 nick=$2 host=$3 port=$4 password=$5
  tui_keys "$name" M-m
  tui_expect "$name" 'Client'
  tui_keys "$name" c
  tui_expect "$name" 'Client Setup'
  tui_focus_nick "$name"
  tui_fill "$name" "$nick"
  tui_keys "$name" Tab
  tui_fill "$name" "$host"
  tui_keys "$name" Tab
  tui_fill "$name" "$port"
  tui_keys "$name" Tab
  tui_fill "$name" "$password"
}

# Types a line into the input line of NAME's chat window and sends it.
tui_say() {
  tui_type "$1" "$2"
  tui_keys "$1" Enter
}

# The check code that NAME's screen shows in the note of a secure connection.
readonly TUI_SECURE_NOTE='\*\*\* Secure connection: the password matched'
tui_check_code() {
  tui_screen "$1" | tr '\n' ' ' | grep -Eo 'Check code: *[0-9]{4} [0-9]{4}' | head -n 1 |
    grep -Eo '[0-9]{4} [0-9]{4}'
}

# Waits until NAME's screen shows the note of a secure connection and prints its check code.
tui_expect_check_code() {
  local name=$1 code
  tui_expect "$name" "$TUI_SECURE_NOTE"
  e2e_wait "$TUI_STEP_SECONDS" eval 'code=$(tui_check_code "$name")' ||
    tui_fail "no check code on $name's screen: $(tui_screen "$name")"
  echo "$code"
}

# Both screens show the secure channel's check code, the same on each.
tui_expect_same_check_code() {
  local code_a code_b
  code_a=$(tui_expect_check_code "$1") || exit 1
  code_b=$(tui_expect_check_code "$2") || exit 1
  [[ $code_a == "$code_b" ]] || tui_fail "the check codes differ: $1 $code_a, $2 $code_b"
  tui_log "check code $code_a on both screens"
}

# A chat line as the transcript shows it, as a pattern.
tui_line_pattern() {
  local text="< $1 >: $2"
  printf '%s' "$text" | sed 's/[][\.*^$?+(){}|/]/\\&/g'
}

# The conversation of the window driver's E2E_CONVERSATION between two terminal faces of
# NUVAK, Ann listening and Bob connecting to 127.0.0.1, each in a W x H terminal: both screens
# show the same check code, then every line on both sides before the next one goes.
tui_hold_conversation() {
  local nuvak=$1 width=${2:-132} height=${3:-32} port password="correct horse battery"
  port=$(e2e_free_port) || exit 1
  local user
  for user in ann bob; do
    tui_open "$user" "$width" "$height"
    tui_start_nuvak "$user" "$nuvak"
    tui_expect_window "$user"
  done
  tui_log "Ann listens on port $port"
  tui_listen ann "${E2E_NICK[ann]}" "$port" "$password"
  tui_expect ann "Listening on port $port\\.\\.\\."
  tui_log "Bob connects"
  tui_connect bob "${E2E_NICK[bob]}" 127.0.0.1 "$port" "$password"
  tui_expect_same_check_code ann bob
  tui_expect ann '\*\*\*\* Bob has entered the chat\.'
  tui_expect bob '\*\*\*\* Ann has entered the chat\.'
  local i who text line
  for ((i = 0; i < ${#E2E_CONVERSATION[@]}; i += 2)); do
    who=${E2E_CONVERSATION[i]}
    text=${E2E_CONVERSATION[i + 1]}
    tui_log "$who says: $text"
    tui_say "$who" "$text"
    line=$(tui_line_pattern "${E2E_NICK[$who]}" "$text")
    tui_expect ann "$line"
    tui_expect bob "$line"
  done
}
