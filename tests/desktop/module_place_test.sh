#!/usr/bin/env bash
# The desktop module comes only from beside the program. Where the program's own path cannot be
# read (a mount namespace in which /proc is an empty tmpfs), no module is tried, not even one
# named as the desktop face's in the directory it was started from: one line says why, status 1.
# LeakSanitizer cannot work without /proc, so a sanitizer build runs there without it.
# Usage: module_place_test.sh path/to/nuvak path/to/stray/nuvak-desktop.so
set -uo pipefail

nuvak=${1:?usage: $0 path/to/nuvak path/to/stray-module}
stray=${2:?usage: $0 path/to/nuvak path/to/stray-module}
if ! unshare -m true 2>/dev/null && ! unshare -rm true 2>/dev/null; then
  echo "SKIPPED: no mount namespace can be made here"
  exit 77
fi
as_root=-m
unshare -m true 2>/dev/null || as_root=-rm
tmp=$(mktemp -d "${TMPDIR:-/tmp}/nuvak-module.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cp "$stray" "$tmp/nuvak-desktop.so"
failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

# An X display number that no server holds: a desktop is named, so the module would be opened.
stale=97
while [[ -e /tmp/.X11-unix/X$stale || -e /tmp/.X$stale-lock ]]; do stale=$((stale + 1)); done

# Started from the directory that holds the stray module.
unshare "$as_root" --propagation private bash -c '
  mount -t tmpfs none /proc || exit 99
  cd "$1" && exec env -i PATH="$PATH" DISPLAY=:"$2" ASAN_OPTIONS=detect_leaks=0 \
    timeout 10 "$3" </dev/null >out 2>err
' unshare "$tmp" "$stale" "$nuvak"
status=$?
[[ $status -ne 99 ]] || { echo "SKIPPED: /proc cannot be covered here"; exit 77; }
[[ ! -e $tmp/stray-module-ran ]] && echo "the stray module was not loaded" ||
  fail "the module in the current directory was loaded"
[[ $status -eq 1 ]] || fail "status $status, not 1"
[[ ! -s $tmp/out ]] || fail "wrote to stdout: $(cat "$tmp/out")"
# A sanitizer build's own warnings (it cannot read its executable's name either) do not count.
grep -Ev '^==[0-9]+==' "$tmp/err" >"$tmp/err.own"
mv "$tmp/err.own" "$tmp/err"
lines=$(wc -l <"$tmp/err")
[[ $lines -eq 1 ]] || fail "$lines lines on stderr, not one: $(cat "$tmp/err")"
grep -Eq "^nuvak: cannot open the desktop face: the program's own path cannot be read" "$tmp/err" ||
  fail "stderr says \"$(cat "$tmp/err")\""
echo "without /proc: status $status: $(cat "$tmp/err")"

exit $failed
