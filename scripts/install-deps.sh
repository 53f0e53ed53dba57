#!/usr/bin/env bash
# Installs the build and test dependencies that are missing; does nothing when all are there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev libsodium-dev libunistring-dev
  qt6-base-dev libgl-dev
  xvfb xdotool xclip x11-utils fonts-dejavu-core dbus at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  fonts-freefont-ttf
  qt6-wayland weston
  dpkg-dev file desktop-file-utils appstream
  clang libclang-rt-14-dev libfuzzer-14-dev
  libnatpmp-dev libminiupnpc-dev
)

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
$sudo apt-get install -y -qq "${missing[@]}"

# ---- After install: the router tests' daemon runs only where the tests start it.
# The tests (tests/router) start miniupnpd themselves, in network namespaces of their own.
# miniupnpd-nftables brings only the program (the service and its debconf questions are in
# Debian's separate miniupnpd package, which nothing here installs) and nftables' service is
# off as Debian installs it; should either service have come with this install, it is stopped
# and stays off, so that no router daemon serves this machine's own network.
for unit in miniupnpd nftables; do
  case " ${missing[*]} " in *" $unit"*) ;; *) continue ;; esac
  if command -v systemctl >/dev/null && [ -d /run/systemd/system ] &&
    systemctl list-unit-files "$unit.service" >/dev/null 2>&1; then
    $sudo systemctl disable --now "$unit.service" >/dev/null 2>&1 || true
  elif [ -x "/etc/init.d/$unit" ]; then
    $sudo "/etc/init.d/$unit" stop >/dev/null 2>&1 || true
  fi
done
