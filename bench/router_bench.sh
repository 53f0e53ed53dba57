#!/usr/bin/env bash
# Runs bench/router_bench.cpp behind a real router in network namespaces: once with a router that
# speaks NAT-PMP only, once with one that speaks UPnP only. Needs root; without namespaces it says
# so and measures nothing.
# Usage: bench/router_bench.sh BUILD_DIR
set -uo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/support/router_net.sh"
rn_skip() {
  echo "router: skipped: $*"
  exit 0
}
router_net_up
failed=0
for way in NAT-PMP UPnP; do
  if [ "$way" = NAT-PMP ]; then router_daemon_up yes no; else router_daemon_up no yes; fi || exit 1
  ip netns exec "$RN_LAN" env QT_QPA_PLATFORM=offscreen "$build/bench/router_bench" "$way" ||
    failed=1
  router_daemon_down
done
exit $failed
