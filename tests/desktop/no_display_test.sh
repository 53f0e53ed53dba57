#!/usr/bin/env bash
# nuvak started where no desktop is named: one line that says how to give it one, status 1, and
# no abort. A desktop named explicitly through QT_QPA_PLATFORM is left to Qt: nuvak starts.
# Usage: no_display_test.sh path/to/nuvak
set -uo pipefail

nuvak=${1:?usage: $0 path/to/nuvak}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/nuvak-nodisplay.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failed=0

fail() {
  echo "FAILED: $*" >&2
  failed=1
}

# Runs nuvak in a bare environment plus the given variables; leaves stdout, stderr and status.
run_bare() {
  env -i PATH="$PATH" HOME="$tmp" XDG_RUNTIME_DIR="$tmp" "$@" \
    timeout --kill-after=5 10 "$nuvak" >"$tmp/out" 2>"$tmp/err"
  status=$?
}

# Each case: what it is, then the variables it sets.
cases=(
  "nothing set|"
  "DISPLAY and WAYLAND_DISPLAY empty|DISPLAY= WAYLAND_DISPLAY="
  "QT_QPA_PLATFORM empty|QT_QPA_PLATFORM="
)
for entry in "${cases[@]}"; do
  what=${entry%%|*}
  read -r -a vars <<<"${entry#*|}"
  run_bare "${vars[@]}"
  lines=$(wc -l <"$tmp/err")
  [[ $status -eq 1 ]] || fail "$what: status $status, not 1"
  [[ ! -s $tmp/out ]] || fail "$what: wrote to stdout: $(cat "$tmp/out")"
  [[ $lines -eq 1 ]] || fail "$what: $lines lines on stderr, not one: $(cat "$tmp/err")"
  grep -q 'graphical desktop' "$tmp/err" || fail "$what: does not say it needs a desktop"
  grep -q 'DISPLAY' "$tmp/err" && grep -q 'WAYLAND_DISPLAY' "$tmp/err" ||
    fail "$what: does not name DISPLAY and WAYLAND_DISPLAY"
  echo "$what: status $status: $(cat "$tmp/err")"
done

# An explicit platform: the program runs until it is stopped.
env -i PATH="$PATH" HOME="$tmp" XDG_RUNTIME_DIR="$tmp" QT_QPA_PLATFORM=offscreen \
  timeout --kill-after=5 3 "$nuvak" >"$tmp/out" 2>"$tmp/err"
status=$?
[[ $status -eq 124 ]] ||
  fail "with QT_QPA_PLATFORM=offscreen: status $status, not still running: $(cat "$tmp/err")"
grep -q 'graphical desktop' "$tmp/err" && fail "with QT_QPA_PLATFORM=offscreen: refused to start"

exit $failed
