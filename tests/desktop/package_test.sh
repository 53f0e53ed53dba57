#!/usr/bin/env bash
# Packs the built tree as `make package` does and checks the Debian package: its fields, with
# dependencies read off the binary, exactly the files a desktop needs, a desktop entry and
# AppStream data that their own validators accept, and a program that runs from where the
# package puts it. Exits 77 (skipped) when a packaging tool is missing.
# Usage: package_test.sh path/to/build
set -uo pipefail

build=${1:?usage: $0 path/to/build}
missing=()
for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli; do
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

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == nuvak ]] || fail "Package is '$(field Package)'"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] ||
  fail "Architecture is '$(field Architecture)'"
[[ -n $(field Version) ]] || fail "no Version"
depends=$(field Depends)
echo "Depends: $depends"
# Read off the binary, with versions; and the face for the forms' font.
for needed in 'libc6 (>=' 'libstdc++6 (>=' 'libqt6widgets6 (>=' 'libqt6network6 (>=' \
  fonts-freefont-ttf; do
  [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed"
done

# Exactly these files, and directories for them.
expected=$'./usr/bin/nuvak\n./usr/share/applications/nuvak.desktop
./usr/share/icons/hicolor/scalable/apps/nuvak.svg
./usr/share/metainfo/org.example.quorvane.nuvak.metainfo.xml'
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[[ $files == "$expected" ]] || fail "the package holds
$files
instead of
$expected"

root=$tmp/root
dpkg-deb -x "$deb" "$root"
[[ -x $root/usr/bin/nuvak ]] || fail "nuvak is not executable"
desktop-file-validate "$root/usr/share/applications/nuvak.desktop" ||
  fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.quorvane.nuvak.metainfo.xml" ||
  fail "appstreamcli rejects the metainfo"
# The whole tree together: the metainfo's launchable finds the desktop entry and its icon.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli rejects the installed tree"

# The packed program is the real one: it runs, and without a desktop says so.
env -i PATH="$PATH" "$root/usr/bin/nuvak" >"$tmp/run.out" 2>&1
status=$?
[[ $status -eq 1 ]] && grep -q 'graphical desktop' "$tmp/run.out" ||
  fail "the packed nuvak without a desktop: status $status: $(cat "$tmp/run.out")"

exit $failed
