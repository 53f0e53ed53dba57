# shellcheck shell=bash
# A private Tor network on loopback, for the onion tests and benches; source it.
#
#   torlab_enter "$0" "$@"   first line of a script: runs the script again inside a network
#                            namespace of its own (unshare -n, only loopback up, no route to any
#                            interface of this machine) and a mount namespace; skips (77) where
#                            tor, tor-gencert or namespaces are missing
#   torlab_up                three directory authorities (each also a relay) and two relays on
#                            127.0.0.1, TestingTorNetwork, keys made with tor-gencert; plus one
#                            client tor of the lab's own with a SOCKS port (TORLAB_SOCKS), that
#                            the tests dial through as an outside peer would
#   torlab_wait SECONDS      until the client sees every relay in its consensus
#   torlab_nuvak_config      the file of lines that points a nuvak's own tor at this network
#                            (TORLAB_NUVAK_CONFIG), given with --tor-config
#   torlab_reaches HOST PORT whether HOST:PORT answers through the lab's SOCKS port
#
# Everything lives below TORLAB_DIR; torlab_down (on EXIT) ends every tor of the lab and removes
# it. Nothing here can reach the real Tor network: inside the namespace there is no route out.

TORLAB_DIR=""
TORLAB_PIDS=()
TORLAB_AUTHORITIES=3
TORLAB_RELAYS=2
TORLAB_SOCKS=9050
TORLAB_NUVAK_CONFIG=""
# The nodes' ports: OR ports from 5100, directory ports from 7100.
readonly TORLAB_OR_BASE=5100 TORLAB_DIR_BASE=7100

torlab_log() { echo "torlab: $*" >&2; }
torlab_skip() {
  echo "SKIPPED: $*"
  exit 77
}

# Runs the calling script again inside namespaces of its own, unless it is there already.
torlab_enter() {
  local script=$1
  shift
  if [[ ${TORLAB_INSIDE:-} == "$$" ]]; then return 0; fi
  if [[ -n ${TORLAB_INSIDE:-} ]]; then return 0; fi
  local tool
  for tool in tor tor-gencert unshare ip python3; do
    command -v "$tool" >/dev/null || torlab_skip "$tool is missing: run scripts/install-deps.sh"
  done
  [[ $(id -u) == 0 ]] || unshare -r true 2>/dev/null ||
    torlab_skip "cannot make network namespaces here (neither root nor user namespaces)"
  local as=()
  [[ $(id -u) == 0 ]] || as=(-r)
  unshare "${as[@]}" -n -m true 2>/dev/null || torlab_skip "cannot make network namespaces here"
  # exec: ctest's timeout and signals reach the script itself, whose EXIT trap cleans up.
  exec unshare "${as[@]}" -n -m --propagation private bash -c \
    'ip link set lo up && TORLAB_INSIDE=$$ exec bash "$@"' torlab "$script" "$@"
}

# Every tor of the lab and its directories.
torlab_down() {
  local pid
  for pid in "${TORLAB_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${TORLAB_PIDS[@]}"; do
    timeout 5 tail --pid="$pid" -f /dev/null 2>/dev/null || kill -9 "$pid" 2>/dev/null
  done
  TORLAB_PIDS=()
  [[ -n $TORLAB_DIR ]] && rm -rf "$TORLAB_DIR"
  TORLAB_DIR=""
}

# What every tor of the network has.
torlab_common() {
  local name=$1
  cat <<EOF
TestingTorNetwork 1
DataDirectory $TORLAB_DIR/$name
RunAsDaemon 0
Nickname $name
Log notice file $TORLAB_DIR/$name/notice.log
ShutdownWaitLength 0
AssumeReachable 1
TestingDirAuthVoteHSDir *
TestingDirAuthVoteGuard *
PathsNeededToBuildCircuits 0.25
V3AuthNIntervalsValid 2
NumCPUs 1
Schedulers Vanilla
SafeLogging 0
ContactInfo lab@example.invalid
EOF
  cat "$TORLAB_DIR/dirauthorities"
}

torlab_relay_config() {
  local name=$1 index=$2
  torlab_common "$name"
  cat <<EOF
SocksPort 0
ORPort 127.0.0.1:$((TORLAB_OR_BASE + index))
Address 127.0.0.1
ExitRelay 0
ExitPolicy reject *:*
EOF
}

torlab_authority_config() {
  local name=$1 index=$2
  torlab_relay_config "$name" "$index"
  cat <<EOF
DirPort 127.0.0.1:$((TORLAB_DIR_BASE + index))
AuthoritativeDirectory 1
V3AuthoritativeDirectory 1
TestingV3AuthInitialVotingInterval 10
TestingV3AuthInitialVoteDelay 2
TestingV3AuthInitialDistDelay 2
V3AuthVotingInterval 10
V3AuthVoteDelay 2
V3AuthDistDelay 2
EOF
}

torlab_start() {
  local name=$1
  tor -f "$TORLAB_DIR/$name.torrc" --defaults-torrc /dev/null >"$TORLAB_DIR/$name.out" 2>&1 &
  TORLAB_PIDS+=($!)
}

# Keys for each authority and each node's relay fingerprint, then every tor started.
torlab_up() {
  [[ -n ${TORLAB_INSIDE:-} ]] || {
    echo "torlab: torlab_up outside the lab's namespace" >&2
    exit 1
  }
  trap torlab_down EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  TORLAB_DIR=$(mktemp -d "${TMPDIR:-/tmp}/nuvak-torlab.XXXXXX")
  : >"$TORLAB_DIR/dirauthorities"
  local i name fingerprint v3ident
  for ((i = 0; i < TORLAB_AUTHORITIES; i++)); do
    name=auth$i
    mkdir -m 700 -p "$TORLAB_DIR/$name/keys"
    (cd "$TORLAB_DIR/$name/keys" && echo "" | tor-gencert --create-identity-key --passphrase-fd 0 \
      -m 12 -a "127.0.0.1:$((TORLAB_DIR_BASE + i))" >/dev/null 2>&1) ||
      {
        echo "torlab: tor-gencert failed for $name" >&2
        exit 1
      }
    v3ident=$(awk '/^fingerprint /{print $2}' "$TORLAB_DIR/$name/keys/authority_certificate")
    fingerprint=$(tor --ignore-missing-torrc -f /dev/null --defaults-torrc /dev/null \
      --list-fingerprint --DataDirectory "$TORLAB_DIR/$name" --ORPort 1 2>/dev/null |
      tail -n 1 | cut -d ' ' -f 2- | tr -d ' ')
    [[ ${#fingerprint} == 40 && ${#v3ident} == 40 ]] || {
      echo "torlab: no fingerprint for $name" >&2
      exit 1
    }
    echo "DirAuthority $name orport=$((TORLAB_OR_BASE + i)) no-v2 v3ident=$v3ident" \
      "127.0.0.1:$((TORLAB_DIR_BASE + i)) $fingerprint" >>"$TORLAB_DIR/dirauthorities"
  done
  for ((i = 0; i < TORLAB_AUTHORITIES; i++)); do
    torlab_authority_config "auth$i" "$i" >"$TORLAB_DIR/auth$i.torrc"
  done
  for ((i = 0; i < TORLAB_RELAYS; i++)); do
    name=relay$i
    mkdir -m 700 -p "$TORLAB_DIR/$name"
    torlab_relay_config "$name" $((TORLAB_AUTHORITIES + i)) >"$TORLAB_DIR/$name.torrc"
  done
  mkdir -m 700 -p "$TORLAB_DIR/client"
  {
    torlab_common client
    echo "SocksPort 127.0.0.1:$TORLAB_SOCKS"
  } >"$TORLAB_DIR/client.torrc"
  for ((i = 0; i < TORLAB_AUTHORITIES; i++)); do torlab_start "auth$i"; done
  for ((i = 0; i < TORLAB_RELAYS; i++)); do torlab_start "relay$i"; done
  torlab_start client
  TORLAB_NUVAK_CONFIG=$TORLAB_DIR/nuvak.torrc
  torlab_nuvak_config >"$TORLAB_NUVAK_CONFIG"
  torlab_log "started $((TORLAB_AUTHORITIES + TORLAB_RELAYS)) nodes and a client in $TORLAB_DIR"
}

# What a nuvak's own tor needs to join the network.
torlab_nuvak_config() {
  echo "# The private network of the onion tests."
  echo "TestingTorNetwork 1"
  cat "$TORLAB_DIR/dirauthorities"
  echo "PathsNeededToBuildCircuits 0.25"
  echo "Schedulers Vanilla"
  echo "NumCPUs 1"
}

# The relays in the client's consensus.
torlab_relays_seen() {
  local consensus=$TORLAB_DIR/client/cached-microdesc-consensus
  [[ -s $consensus ]] || {
    echo 0
    return
  }
  grep -c '^r ' "$consensus"
}

torlab_ready() {
  grep -q 'Bootstrapped 100%' "$TORLAB_DIR/client/notice.log" 2>/dev/null &&
    (($(torlab_relays_seen) >= TORLAB_AUTHORITIES + TORLAB_RELAYS))
}

torlab_wait() {
  local seconds=$1 start=$SECONDS
  until torlab_ready; do
    if ((SECONDS - start >= seconds)); then
      echo "torlab: the network is not up after ${seconds}s ($(torlab_relays_seen) relays seen):" >&2
      tail -n 5 "$TORLAB_DIR/client/notice.log" >&2 2>/dev/null
      return 1
    fi
    sleep 0.5
  done
  torlab_log "up in $((SECONDS - start))s: the client sees every relay"
}

# A SOCKS5 connect through the lab's client with the name given to tor (never resolved here);
# succeeds when the far end accepts. Extra: SECONDS to keep trying (default 1 try).
torlab_reaches() {
  python3 - "$TORLAB_SOCKS" "$1" "$2" "${3:-0}" <<'EOF'
import socket, struct, sys, time
socks, host, port, patience = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
deadline = time.monotonic() + patience
while True:
    s = socket.create_connection(("127.0.0.1", socks), timeout=max(5, min(60, patience)))
    s.sendall(b"\x05\x01\x00")
    if s.recv(2) != b"\x05\x00":
        sys.exit("the SOCKS port refused the greeting")
    name = host.encode()
    s.sendall(b"\x05\x01\x00\x03" + bytes([len(name)]) + name + struct.pack(">H", port))
    try:
        reply = s.recv(10)
    except TimeoutError:
        reply = b""
    s.close()
    if len(reply) >= 2 and reply[1] == 0:
        sys.exit(0)
    if time.monotonic() >= deadline:
        sys.exit("SOCKS reply %s" % (reply[1] if len(reply) > 1 else "none"))
    time.sleep(1)
EOF
}
