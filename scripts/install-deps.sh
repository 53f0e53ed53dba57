#!/usr/bin/env bash
# Installs the Debian packages that are missing; does nothing when all are there.
#   install-deps.sh run    what building and running nuvak need (`make run`)
#   install-deps.sh test   that, and what the tests, benchmarks, fuzzing and packaging need
#                          (`make test`; the default)
set -euo pipefail

what=${1:-test}

# Building, and running in either face: the compiler and CMake, Qt, libsodium and
# libunistring, the terminal library, the router's two protocols, the two display libraries
# that the start-up asks before Qt, the face the windows' texts were laid out for, and a colour
# emoji face for what peers send.
run_packages=(
  build-essential cmake pkg-config
  libsodium-dev libunistring-dev
  qt6-base-dev libgl-dev qt6-wayland
  libncurses-dev
  libnatpmp-dev libminiupnpc-dev
  libxcb1-dev libwayland-dev
  fonts-freefont-ttf fonts-noto-color-emoji
)

# Tor is optional at run time (the package recommends it): only listening on or connecting to an
# onion address needs it. The tests' private Tor network needs it too, with tor-gencert.

# The tests and benchmarks: their libraries and the reference cipher; a private X server and
# the tools that drive it; the accessibility bus; a Wayland compositor; terminals to run the
# terminal face in (tmux, and xterm for its picture); the package's checkers; clang and the
# fuzzing runtime; the router tests' firewall and daemon; formatting; Tor for the private
# network of the onion tests.
test_packages=(
  clang-format
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
  xvfb xdotool xclip x11-utils fonts-dejavu-core dbus at-spi2-core python3-pyatspi
  gir1.2-atspi-2.0
  weston
  tmux xterm
  dpkg-dev file desktop-file-utils appstream lintian man-db
  clang libclang-rt-14-dev libfuzzer-14-dev
  nftables miniupnpd-nftables
  tor
)

case $what in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# No service starts while the packages go in (Debian's tor would start one through invoke-rc.d,
# reaching for the public Tor network): a policy that refuses every start, for this install only,
# unless the machine has one of its own.
policy=/usr/sbin/policy-rc.d
own_policy=""
if [ ! -e "$policy" ]; then
  own_policy=$policy
  printf '#!/bin/sh\n# Put here by nuvak install-deps.sh while it installs; removed after.\nexit 101\n' |
    $sudo tee "$policy" >/dev/null
  $sudo chmod 755 "$policy"
fi
status=0
$sudo apt-get install -y -qq "${missing[@]}" || status=$?
[ -z "$own_policy" ] || $sudo rm -f "$own_policy"
[ "$status" -eq 0 ] || exit "$status"

# ---- After install: the router tests' daemon runs only where the tests start it.
# The tests (tests/router) start miniupnpd themselves, in network namespaces of their own.
# miniupnpd-nftables brings only the program (the service and its debconf questions are in
# Debian's separate miniupnpd package, which nothing here installs) and nftables' service is
# off as Debian installs it; should either service have come with this install, it is stopped
# and stays off, so that no router daemon serves this machine's own network.
# Tor likewise: the tests start their own tors inside a network namespace with no route out, and
# Nuvak starts its own; the system's tor service stays stopped and disabled.
for unit in miniupnpd nftables tor; do
  case " ${missing[*]} " in *" $unit"*) ;; *) continue ;; esac
  if command -v systemctl >/dev/null && [ -d /run/systemd/system ] &&
    systemctl list-unit-files "$unit.service" >/dev/null 2>&1; then
    $sudo systemctl disable --now "$unit.service" >/dev/null 2>&1 || true
  elif [ -x "/etc/init.d/$unit" ]; then
    $sudo "/etc/init.d/$unit" stop >/dev/null 2>&1 || true
    command -v update-rc.d >/dev/null && $sudo update-rc.d "$unit" disable >/dev/null 2>&1 || true
  fi
done
if pgrep -u debian-tor -x tor >/dev/null 2>&1; then
  echo "install-deps.sh: a system tor is still running; stop it (/etc/init.d/tor stop)." >&2
  exit 1
fi
