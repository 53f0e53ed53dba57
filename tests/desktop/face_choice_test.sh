#!/usr/bin/env bash
# Which face nuvak starts in, outside a terminal: the options' texts and statuses, one line and
# status 1 where there is neither a desktop nor a terminal, one line naming a display that is
# named but cannot be opened (never Qt's abort), and a platform set explicitly honoured; a
# program whose desktop module is missing says so in one line instead of showing the window.
# Usage: face_choice_test.sh path/to/nuvak version
set -uo pipefail

nuvak=${1:?usage: $0 path/to/nuvak version}
version=${2:?usage: $0 path/to/nuvak version}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/nuvak-face.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failed=0

fail() {
  echo "FAILED: $*" >&2
  failed=1
}

# An X display number that no server holds, from 97 on.
stale=97
while [[ -e /tmp/.X11-unix/X$stale || -e /tmp/.X$stale-lock ]]; do stale=$((stale + 1)); done

# Runs nuvak in a bare environment, never on a terminal (standard input from /dev/null, the
# outputs into files); leaves stdout, stderr and status.
run_bare() {
  local vars=() args=()
  while (($# > 0)) && [[ $1 != -- ]]; do vars+=("$1"); shift; done
  (($# > 0)) && shift
  args=("$@")
  env -i PATH="$PATH" HOME="$tmp" XDG_RUNTIME_DIR="$tmp" "${vars[@]}" \
    timeout --kill-after=5 10 "$nuvak" "${args[@]}" </dev/null >"$tmp/out" 2>"$tmp/err"
  status=$?
}

# Each case: what it is | the variables it sets | the arguments | the status | the stream that
# holds the one line (out or err; the other stays empty) | a pattern that line matches.
nodesk='^nuvak needs a graphical desktop or a terminal: .*DISPLAY \(X11\).*WAYLAND_DISPLAY \(Wayland\).*nuvak --terminal'
cases=(
  "nothing set|||1|err|$nodesk"
  "DISPLAY and WAYLAND_DISPLAY empty|DISPLAY= WAYLAND_DISPLAY=||1|err|$nodesk"
  "QT_QPA_PLATFORM empty|QT_QPA_PLATFORM=||1|err|$nodesk"
  "--version||--version|0|out|^nuvak $version\$"
  "--help||--help|0|out|^Usage: nuvak \[--terminal\] \[--tor-config FILE\] \[--tor-timeout SECONDS\]\$"
  "-h||-h|0|out|^Usage: nuvak \[--terminal\] \[--tor-config FILE\] \[--tor-timeout SECONDS\]\$"
  "--tor-config without its file||--tor-config|2|err|^nuvak: --tor-config needs a value"
  "a tor configuration that cannot be read||--tor-config /nonexistent/torrc|1|err|^nuvak: cannot read the tor configuration /nonexistent/torrc\.\$"
  "--tor-timeout that is no number||--tor-timeout soon|2|err|^nuvak: --tor-timeout takes seconds from 1 to 3600, not 'soon'"
  "an unknown option||--frobnicate|2|err|^nuvak: unknown option '--frobnicate'"
  "an argument that is no option||hello|2|err|^nuvak: unknown option 'hello'"
  "--terminal without a terminal||--terminal|1|err|^nuvak --terminal needs a terminal"
  "-t without a terminal|DISPLAY=:$stale|-t|1|err|^nuvak --terminal needs a terminal"
  "a stale X display|DISPLAY=:$stale||1|err|^nuvak: cannot open the X display \":$stale\" named by DISPLAY\.\$"
  "a stale X display, platform xcb|DISPLAY=:$stale QT_QPA_PLATFORM=xcb||1|err|^nuvak: cannot open the X display \":$stale\" named by DISPLAY\.\$"
  "a Wayland display nobody serves|WAYLAND_DISPLAY=nuvak-nobody||1|err|^nuvak: cannot open the Wayland display \"nuvak-nobody\" named by WAYLAND_DISPLAY\.\$"
  "both stale|WAYLAND_DISPLAY=nuvak-nobody DISPLAY=:$stale||1|err|^nuvak: cannot open the Wayland display \"nuvak-nobody\" named by WAYLAND_DISPLAY, nor the X display \":$stale\" named by DISPLAY\.\$"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r what vars args want stream pattern <<<"$entry"
  read -r -a varlist <<<"$vars"
  read -r -a arglist <<<"$args"
  run_bare "${varlist[@]}" -- "${arglist[@]}"
  other=err
  [[ $stream == err ]] && other=out
  [[ $status -eq $want ]] || fail "$what: status $status, not $want: $(cat "$tmp/err")"
  [[ ! -s $tmp/$other ]] || fail "$what: wrote to std$other: $(cat "$tmp/$other")"
  head -n 1 "$tmp/$stream" | grep -Eq -- "$pattern" ||
    fail "$what: std$stream begins \"$(head -n 1 "$tmp/$stream")\", not /$pattern/"
  # One line, but for the usage text.
  lines=$(wc -l <"$tmp/$stream")
  [[ $what == *help* || $what == -h || $lines -eq 1 ]] ||
    fail "$what: $lines lines on std$stream, not one: $(cat "$tmp/$stream")"
  echo "$what: status $status: $(head -n 1 "$tmp/$stream")"
done

# The usage names both faces and every option.
run_bare -- --help
for word in --terminal -t --help -h --version DISPLAY WAYLAND_DISPLAY 'nuvak(1)'; do
  grep -qF -- "$word" "$tmp/out" || fail "--help does not mention $word"
done

# An explicit platform that needs no display: the program runs until it is stopped.
run_bare QT_QPA_PLATFORM=offscreen
[[ $status -eq 124 ]] ||
  fail "with QT_QPA_PLATFORM=offscreen: status $status, not still running: $(cat "$tmp/err")"
grep -q 'nuvak' "$tmp/err" && fail "with QT_QPA_PLATFORM=offscreen: refused to start: $(cat "$tmp/err")"

# The program alone, without the module that holds its desktop face: the line names the module.
mkdir "$tmp/alone"
cp "$nuvak" "$tmp/alone/nuvak"
nuvak=$tmp/alone/nuvak
run_bare QT_QPA_PLATFORM=offscreen
[[ $status -eq 1 ]] || fail "without its module: status $status, not 1: $(cat "$tmp/err")"
grep -Eq '^nuvak: cannot open the desktop face: its module nuvak-desktop\.so is in neither .* nor .*/alone/nuvak-desktop\.so\.$' \
  "$tmp/err" || fail "without its module: stderr is \"$(cat "$tmp/err")\""
echo "without its module: status $status: $(cat "$tmp/err")"

exit $failed
