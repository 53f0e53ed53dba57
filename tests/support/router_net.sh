# A home network of three network namespaces, for the router tests and the bench; source it.
#   lan     10.77.0.2/24, default route via the router: where the listening window runs
#   router  10.77.0.1/24 inside, 100.128.0.1/24 outside; nftables masquerades, miniupnpd runs
#   outside 100.128.0.2/24: where the peers come from
# The namespaces are joined by veth pairs to each other only: nothing reaches this machine's
# own interfaces. Names carry the PID, so runs side by side do not meet; router_net_down (also
# on EXIT) removes everything, whatever happened.

RN_ID=$$
RN_LAN=nvk-lan-$RN_ID
RN_ROUTER=nvk-rtr-$RN_ID
RN_OUT=nvk-out-$RN_ID
RN_DIR=$(mktemp -d "${TMPDIR:-/tmp}/nvk-router.XXXXXX")
RN_DAEMON_PID=
RN_LAN_IP=10.77.0.2
RN_ROUTER_IP=10.77.0.1
# miniupnpd refuses an outside address that is private or for documentation; this one, just above
# the providers' shared space, it takes for public. Nothing leaves the namespaces.
RN_OUTSIDE_IP=100.128.0.1
RN_PEER_IP=100.128.0.2

rn_skip() {
  echo "SKIP: $*" >&2
  exit 77
}

router_daemon_down() {
  if [ -n "$RN_DAEMON_PID" ]; then
    kill "$RN_DAEMON_PID" 2>/dev/null
    wait "$RN_DAEMON_PID" 2>/dev/null
    RN_DAEMON_PID=
  fi
}

router_net_down() {
  router_daemon_down
  for ns in "$RN_LAN" "$RN_ROUTER" "$RN_OUT"; do ip netns del "$ns" 2>/dev/null; done
  rm -rf "$RN_DIR"
}

# Makes the three namespaces and the links; skips (77) where this machine cannot.
router_net_up() {
  [ "$(id -u)" = 0 ] || rn_skip "the router tests make network namespaces: they need root"
  for tool in ip nft miniupnpd; do
    command -v "$tool" >/dev/null || rn_skip "$tool is missing: run scripts/install-deps.sh"
  done
  trap router_net_down EXIT
  # A run cut short (ctest's timeout, Ctrl+C) still goes through the EXIT trap.
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  ip netns add "$RN_LAN" 2>/dev/null || rn_skip "cannot make network namespaces here"
  ip netns add "$RN_ROUTER" && ip netns add "$RN_OUT" || rn_skip "cannot make network namespaces"
  ip link add "l$RN_ID" netns "$RN_LAN" type veth peer name "rl$RN_ID" netns "$RN_ROUTER" ||
    rn_skip "cannot make veth links here"
  ip link add "o$RN_ID" netns "$RN_OUT" type veth peer name "ro$RN_ID" netns "$RN_ROUTER"
  ip -n "$RN_LAN" addr add "$RN_LAN_IP/24" dev "l$RN_ID"
  ip -n "$RN_ROUTER" addr add "$RN_ROUTER_IP/24" dev "rl$RN_ID"
  ip -n "$RN_ROUTER" addr add "$RN_OUTSIDE_IP/24" dev "ro$RN_ID"
  ip -n "$RN_OUT" addr add "$RN_PEER_IP/24" dev "o$RN_ID"
  for ns in "$RN_LAN" "$RN_ROUTER" "$RN_OUT"; do ip -n "$ns" link set lo up; done
  ip -n "$RN_LAN" link set "l$RN_ID" up
  ip -n "$RN_ROUTER" link set "rl$RN_ID" up
  ip -n "$RN_ROUTER" link set "ro$RN_ID" up
  ip -n "$RN_OUT" link set "o$RN_ID" up
  ip -n "$RN_LAN" route add default via "$RN_ROUTER_IP"
  # The discovery is multicast: the LAN side needs a route for it.
  ip -n "$RN_LAN" route add 239.0.0.0/8 dev "l$RN_ID"
  ip netns exec "$RN_ROUTER" sysctl -qw net.ipv4.ip_forward=1
  # The router's own rules: masquerading outwards, and the chains miniupnpd fills.
  ip netns exec "$RN_ROUTER" nft -f - <<NFT || rn_skip "nftables does not work here"
table inet filter {
  chain forward {
    type filter hook forward priority 0; policy drop;
    ct state established,related accept
    iifname "rl$RN_ID" oifname "ro$RN_ID" accept
    jump miniupnpd
  }
  chain miniupnpd {
  }
  chain prerouting {
    type nat hook prerouting priority -100; policy accept;
    jump prerouting_miniupnpd
  }
  chain postrouting {
    type nat hook postrouting priority 100; policy accept;
    oifname "ro$RN_ID" masquerade
    jump postrouting_miniupnpd
  }
  chain prerouting_miniupnpd {
  }
  chain postrouting_miniupnpd {
  }
}
NFT
}

# Starts miniupnpd in the router namespace, in the foreground of its own process.
#   router_daemon_up NATPMP UPNP [SECURE]   (yes/no each; secure mode maps only for the asker)
router_daemon_up() {
  local natpmp=$1 upnp=$2 secure=${3:-yes}
  {
    echo "ext_ifname=ro$RN_ID"
    echo "listening_ip=rl$RN_ID"
    echo "http_port=0"
    echo "enable_natpmp=$natpmp"
    echo "enable_upnp=$upnp"
    echo "secure_mode=$secure"
    echo "system_uptime=no"
    echo "notify_interval=60"
    echo "uuid=3d3cec3a-8cf0-11e0-98ee-001a6bd2d0$((RN_ID % 90 + 10))"
    echo "upnp_table_name=filter"
    echo "upnp_nat_table_name=filter"
    echo "upnp_forward_chain=miniupnpd"
    echo "upnp_nat_chain=prerouting_miniupnpd"
    echo "upnp_nat_postrouting_chain=postrouting_miniupnpd"
    echo "allow 1024-65535 10.77.0.0/24 1024-65535"
    echo "deny 0-65535 0.0.0.0/0 0-65535"
  } >"$RN_DIR/miniupnpd.conf"
  ip netns exec "$RN_ROUTER" miniupnpd -d -f "$RN_DIR/miniupnpd.conf" -P "$RN_DIR/miniupnpd.pid" \
    >"$RN_DIR/miniupnpd.log" 2>&1 &
  RN_DAEMON_PID=$!
  # Ready once it listens where it was asked to.
  local tries=0
  until ip netns exec "$RN_ROUTER" ss -Hlnup 2>/dev/null | grep -q miniupnpd ||
    ip netns exec "$RN_ROUTER" ss -Hlntp 2>/dev/null | grep -q miniupnpd; do
    tries=$((tries + 1))
    if [ $tries -gt 50 ] || ! kill -0 "$RN_DAEMON_PID" 2>/dev/null; then
      cat "$RN_DIR/miniupnpd.log" >&2
      echo "miniupnpd did not start" >&2
      return 1
    fi
    sleep 0.1
  done
}

# The router's forwardings now, one "external-port internal-address:port" a line.
router_forwardings() {
  ip netns exec "$RN_ROUTER" nft list chain inet filter prerouting_miniupnpd 2>/dev/null |
    sed -n 's/.*th dport \([0-9]*\) dnat ip to \([0-9.:]*\).*/\1 \2/p'
}

# Starts tests/support/fake_gateway.py in the router namespace instead of miniupnpd; its log, one
# line for each request it got, is $RN_DIR/fake.log.
#   router_fake_gateway_up MODE [LOCATION_HOST [CONTROL_URL [DELAY]]]   (see fake_gateway.py)
router_fake_gateway_up() {
  ip netns exec "$RN_ROUTER" python3 "$(dirname "${BASH_SOURCE[0]}")/fake_gateway.py" \
    "$RN_ROUTER_IP" "$@" >"$RN_DIR/fake.log" 2>&1 &
  RN_DAEMON_PID=$!
  local tries=0
  until grep -q ready "$RN_DIR/fake.log" 2>/dev/null; do
    tries=$((tries + 1))
    if [ $tries -gt 50 ] || ! kill -0 "$RN_DAEMON_PID" 2>/dev/null; then
      cat "$RN_DIR/fake.log" >&2
      return 1
    fi
    sleep 0.1
  done
}
