#!/usr/bin/env bash
# The listening window behind a real router, one case of router each run:
#   both    NAT-PMP and UPnP (NAT-PMP answers first)     natpmp  NAT-PMP only
#   upnp    UPnP only                                    none    no router daemon at all
#   taken   both, with the port already forwarded to another computer of the LAN
#   drip    a gateway whose description never ends   garbage  one whose description is junk
#   elsewhere  a working gateway device at another host of the LAN than the default gateway
#   outside    one whose discovery answer names a host outside (the router's outside address)
#   loopback   one at the gateway whose control URL names this computer's loopback
#   otherport  one at the gateway whose control URL names another port of the gateway
# Usage: tests/router/router_test.sh CASE ROUTER_WINDOW_TEST_BINARY
# Exit 77 (skipped) where network namespaces cannot be made.
set -uo pipefail
case_name=${1:?usage: $0 CASE BINARY}
binary=${2:?usage: $0 CASE BINARY}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/router_net.sh"

router_net_up

export NVK_ROUTER_NETNS=$RN_ROUTER NVK_OUTSIDE_NETNS=$RN_OUT NVK_OUTSIDE_IP=$RN_OUTSIDE_IP
export NVK_PEER_IP=$RN_PEER_IP NVK_LAN_IP=$RN_LAN_IP
common='RouterWindow.Forwards*:RouterWindow.Disconnect*'
case $case_name in
  both)
    router_daemon_up yes yes || exit 1
    NVK_EXPECT_HOW=NAT-PMP
    filter="$common:RouterWindow.Closing*:RouterWindow.Without*:RouterWindow.AListener*"
    ;;
  natpmp)
    router_daemon_up yes no || exit 1
    NVK_EXPECT_HOW=NAT-PMP filter=$common
    ;;
  upnp)
    router_daemon_up no yes || exit 1
    NVK_EXPECT_HOW=UPnP filter="$common:RouterWindow.Closing*"
    ;;
  none)
    NVK_EXPECT_HOW= filter='RouterWindow.NoRouter*'
    ;;
  taken)
    # The other computer's forwarding is made by the test itself, which the router allows only
    # outside secure mode.
    router_daemon_up yes yes no || exit 1
    NVK_EXPECT_HOW=NAT-PMP filter='RouterWindow.APortTaken*'
    ;;
  drip | garbage)
    router_fake_gateway_up "$case_name" || exit 1
    NVK_EXPECT_HOW= filter='RouterWindow.AHostileRouter*'
    ;;
  elsewhere)
    ip -n "$RN_ROUTER" addr add 10.77.0.3/24 dev "rl$RN_ID"
    router_fake_gateway_up igd '10.77.0.3:{port}' || exit 1
    NVK_EXPECT_HOW= filter='RouterWindow.OnlyTheRouter*'
    ;;
  outside)
    router_fake_gateway_up igd "$RN_OUTSIDE_IP:{port}" || exit 1
    NVK_EXPECT_HOW= filter='RouterWindow.OnlyTheRouter*'
    ;;
  loopback)
    export NVK_TRAP_PORT=18431 NVK_DESCRIPTION_FETCHED=1
    router_fake_gateway_up igd '' "http://127.0.0.1:$NVK_TRAP_PORT/ctl" || exit 1
    NVK_EXPECT_HOW= filter='RouterWindow.OnlyTheRouter*'
    ;;
  otherport)
    export NVK_DESCRIPTION_FETCHED=1
    router_fake_gateway_up igd '' "http://$RN_ROUTER_IP:{other}/ctl" || exit 1
    NVK_EXPECT_HOW= filter='RouterWindow.OnlyTheRouter*'
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
export NVK_EXPECT_HOW NVK_FAKE_LOG=$RN_DIR/fake.log

ip netns exec "$RN_LAN" env QT_QPA_PLATFORM=offscreen "$binary" --gtest_filter="$filter"
status=$?
if [ $status -ne 0 ]; then
  for log in "$RN_DIR/miniupnpd.log" "$RN_DIR/fake.log"; do
    [ -f "$log" ] || continue
    echo "--- the router's log" >&2
    tail -n 40 "$log" >&2
  done
fi
exit $status
