// An older copy of the program as a process of its own, for the terminal face to meet on the
// old wire: it listens on 127.0.0.1, announces itself under the password when a connector
// comes, prints every message it opens, and answers each chat line with one of its own. It ends
// when the connector leaves, or after the seconds given. Given a SOCKS port, a host and a port,
// it dials instead: through the SOCKS5 proxy (tor's), which is handed the host name.
// Usage: e2e_old_peer PORT_FILE NICK PASSWORD SECONDS [SOCKS_PORT HOST PORT]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/wire_peer.h"

int main(int argc, char** argv) {
  if (argc != 5 && argc != 8) {
    std::fputs("usage: e2e_old_peer PORT_FILE NICK PASSWORD SECONDS [SOCKS_PORT HOST PORT]\n",
               stderr);
    return 2;
  }
  const std::string nick = argv[2];
  chatpeer::WirePeer peer(argv[3], nick);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoi(argv[4]));
  if (argc == 8) {
    const auto socks = static_cast<uint16_t>(std::stoi(argv[5]));
    const auto port = static_cast<uint16_t>(std::stoi(argv[7]));
    if (!peer.ConnectThroughSocks(socks, argv[6], port, 30000)) {
      std::fputs("e2e_old_peer: the SOCKS proxy did not connect\n", stderr);
      return 1;
    }
    std::ofstream(argv[1]) << "connected\n";
  } else {
    std::ofstream(argv[1]) << peer.Listen() << '\n';
    while (!peer.Accept()) {
      if (std::chrono::steady_clock::now() > deadline) return 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::size_t shown = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    peer.Poll();
    for (; shown < peer.Lines.size(); ++shown) {
      const std::string& line = peer.Lines[shown];
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
      if (line.starts_with("< ")) peer.Say("< " + nick + " >: Heard you on the old wire.");
    }
    if (peer.Closed) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 1;
}
