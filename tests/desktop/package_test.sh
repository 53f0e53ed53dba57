#!/usr/bin/env bash
# Packs the built tree as `make package` does and checks the Debian package: lintian finds no
# error and no warning in it; its fields, with dependencies read off the binary; exactly the
# files a desktop needs, a manual page and the copyright and changelog that Debian wants; a
# desktop entry and AppStream data that their own validators accept, a manual page that man
# renders without a warning, and a program that runs from where the package puts it. Exits 77
# (skipped) when a packaging tool or lintian is missing.
# Usage: package_test.sh path/to/build
set -uo pipefail

build=${1:?usage: $0 path/to/build}
missing=()
for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli lintian man lexgrog; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]} > 0)); then
  echo "SKIPPED: missing ${missing[*]}: run scripts/install-deps.sh"
  exit 77
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/nuvak-package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; echo "FAILED: cpack"; exit 1; }
debs=("$tmp"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "FAILED: no single .deb: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

# Lintian's errors (E:) and warnings (W:); its notes for information (I:) are allowed.
lintian --no-tag-display-limit "$deb" >"$tmp/lintian.log" 2>&1
grep -E '^[EW]: ' "$tmp/lintian.log" && fail "lintian finds errors or warnings"
notes=$(grep -E '^[A-Z]: ' "$tmp/lintian.log")
[[ -n $notes ]] && echo "lintian says: $notes"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == nuvak ]] || fail "Package is '$(field Package)'"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] ||
  fail "Architecture is '$(field Architecture)'"
[[ $(field Version) == "$(awk '/^project\(/ { for (i = 1; i < NF; i++) if ($i == "VERSION") print $(i + 1) }' \
  "$(dirname "${BASH_SOURCE[0]}")/../../CMakeLists.txt")" ]] || fail "Version is '$(field Version)'"
# Debian shows the description at 80 columns.
long=$(field Description | awk 'length > 80')
[[ -z $long ]] || fail "description lines over 80 characters: $long"
depends=$(field Depends)
echo "Depends: $depends"
# Read off the binary, with versions (the terminal face's ncurses among them); and the face for
# the forms' font.
for needed in 'libc6 (>=' 'libstdc++6 (>=' 'libqt6widgets6 (>=' 'libqt6network6 (>=' \
  'libncursesw6 (>=' fonts-freefont-ttf; do
  [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed"
done

# Exactly these files, and directories for them: the desktop face is a module in a directory
# of the program's own (/usr/lib/nuvak, or under the multiarch directory).
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
module=$(grep -Em1 '^\./usr/lib/([a-z0-9_-]+/)?nuvak/nuvak-desktop\.so$' <<<"$files")
module=${module#./}
[[ -n $module ]] || fail "the package holds no desktop module"
expected=$'./usr/bin/nuvak\n'"./$module"$'\n./usr/share/applications/nuvak.desktop
./usr/share/doc/nuvak/changelog.gz
./usr/share/doc/nuvak/copyright
./usr/share/icons/hicolor/scalable/apps/nuvak.svg
./usr/share/man/man1/nuvak.1.gz
./usr/share/metainfo/org.example.quorvane.nuvak.metainfo.xml'
[[ $files == "$expected" ]] || fail "the package holds
$files
instead of
$expected"

root=$tmp/root
dpkg-deb -x "$deb" "$root"
[[ -x $root/usr/bin/nuvak ]] || fail "nuvak is not executable"
# Every library that the program or its module needs comes from a package that Depends names
# (dpkg-shlibdeps).
for soname in $(objdump -p "$root/usr/bin/nuvak" "$root/$module" | awk '$1 == "NEEDED" { print $2 }' |
  sort -u); do
  # A name may have several owners (libc6 and libc6-i386 both ship libm.so.6): one is enough.
  owners=$(dpkg -S "*/$soname" 2>/dev/null | cut -d: -f1 | sort -u)
  [[ -n $owners ]] || continue
  named=0
  for owner in $owners; do [[ $depends == *"$owner"* ]] && named=1; done
  ((named)) || fail "nuvak needs $soname of $(echo $owners), which Depends lacks"
done
# The manual page: man renders it without a warning, and its NAME line is found for whatis.
page=$root/usr/share/man/man1/nuvak.1.gz
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "man warns about the manual page: $warnings"
lexgrog "$page" | grep -q 'nuvak - encrypted conversation' || fail "lexgrog finds no NAME line"
for section in OPTIONS 'KEYS OF THE TERMINAL FACE' 'HOLDING A CONVERSATION' SECURITY; do
  MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^$section" ||
    fail "the manual page has no section $section"
done
desktop-file-validate "$root/usr/share/applications/nuvak.desktop" ||
  fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.quorvane.nuvak.metainfo.xml" ||
  fail "appstreamcli rejects the metainfo"
# The whole tree together: the metainfo's launchable finds the desktop entry and its icon.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli rejects the installed tree"

# The packed program is the real one: it runs, and without a desktop says so.
env -i PATH="$PATH" "$root/usr/bin/nuvak" </dev/null >"$tmp/run.out" 2>&1
status=$?
[[ $status -eq 1 ]] && grep -q 'graphical desktop' "$tmp/run.out" ||
  fail "the packed nuvak without a desktop: status $status: $(cat "$tmp/run.out")"

# And it finds its desktop face where the package puts it: the window opens, offscreen, and
# stays until the program is ended.
env -i PATH="$PATH" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$tmp" \
  timeout 3 "$root/usr/bin/nuvak" </dev/null >"$tmp/window.out" 2>&1
status=$?
[[ $status -eq 124 ]] ||
  fail "the packed nuvak with a desktop: status $status: $(cat "$tmp/window.out")"

exit $failed
