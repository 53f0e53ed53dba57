// The other copy of a conversation, as a test plays it: a plain system socket on 127.0.0.1 that
// seals what it says with a cipher component of its own and opens what arrives, never waiting.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "chat/message_reader.h"
#include "chat/protocol_texts.h"
#include "cipher/Blowfish.h"
#include "raw_peer.h"

namespace chatpeer {

// Where a conversation can be reached: the window's listener binds every IPv4 address, so a
// peer may come from, or go to, any loopback address.
inline constexpr const char* FirstLoopback = "127.0.0.1";
inline constexpr const char* SecondLoopback = "127.0.0.2";

inline sockaddr_in AddressOf(const char* Ip, uint16_t Port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(Port);
  inet_pton(AF_INET, Ip, &address.sin_addr);
  return address;
}

// A port that was free a moment ago on every local address, as the window's listener binds it.
// The probe neither listens nor connects, so it leaves nothing behind.
inline uint16_t FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = AddressOf("0.0.0.0", 0);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  uint16_t port = rawpeer::PortOf(fd);
  close(fd);
  return port;
}

// True when something accepts connections on 127.0.0.1 at Port.
inline bool Reachable(uint16_t Port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = AddressOf(FirstLoopback, Port);
  bool reached = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return reached;
}

class WirePeer {
 public:
  explicit WirePeer(std::string Password) : FPassword(std::move(Password)) {}
  WirePeer(const WirePeer&) = delete;
  WirePeer& operator=(const WirePeer&) = delete;
  ~WirePeer() {
    Close();
    if (FListener >= 0) close(FListener);
  }

  // Listens on an ephemeral port of 127.0.0.1; Accept() then takes the one connection.
  uint16_t Listen() {
    FListener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = AddressOf(FirstLoopback, 0);
    if (bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(FListener, 1) != 0)
      throw std::runtime_error("listen failed");
    rawpeer::NoDelayNonBlocking(FListener);
    return rawpeer::PortOf(FListener);
  }
  bool Accept() {
    if (FFd < 0) {
      FFd = accept(FListener, nullptr, nullptr);
      if (FFd >= 0) rawpeer::NoDelayNonBlocking(FFd);
    }
    return FFd >= 0;
  }

  // Connects from the loopback address From to 127.0.0.1 at Port; false when refused.
  bool Connect(uint16_t Port, const char* From = FirstLoopback) {
    FFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in source = AddressOf(From, 0);
    sockaddr_in target = AddressOf(FirstLoopback, Port);
    if (bind(FFd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        connect(FFd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
      Close();
      return false;
    }
    rawpeer::NoDelayNonBlocking(FFd);
    return true;
  }

  // Seals one message under the peer's password and writes it.
  void Say(const std::string& Plain) {
    TBlowfish blow(nullptr);
    blow.SetIVString(std::string(VectorText));
    blow.SetKeyString(FPassword);
    std::string wire;
    blow.EncryptString(Plain, wire);
    blow.Wipe();
    Write(wire);
  }

  // Opens what has arrived into Lines, and notes an orderly close by the other side.
  void Poll() {
    if (FFd < 0) return;
    char buffer[4096];
    ssize_t n;
    while ((n = recv(FFd, buffer, sizeof buffer, 0)) > 0) Open(std::string(buffer, n));
    if (n == 0) Closed = true;
  }

  void Close() {
    if (FFd >= 0) close(FFd);
    FFd = -1;
  }
  // Closes with a reset instead of an orderly close, as a peer that crashed.
  void Abort() {
    linger hard{1, 0};
    setsockopt(FFd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    Close();
  }

  std::vector<std::string> Lines;  // every message opened so far, in order
  bool Closed = false;

 private:
  void Write(const std::string& Bytes) {
    for (std::size_t at = 0; at < Bytes.size();) {
      ssize_t n = send(FFd, Bytes.data() + at, Bytes.size() - at, MSG_NOSIGNAL);
      if (n > 0)
        at += static_cast<std::size_t>(n);
      else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        throw std::runtime_error("send failed");
    }
  }
  void Open(const std::string& Chunk) {
    FBlow.SetIVString(std::string(VectorText));
    FBlow.SetKeyString(FPassword);
    for (auto& line : FReader.Read(FBlow, Chunk)) Lines.push_back(line);
    FBlow.Wipe();
  }

  std::string FPassword;
  int FListener = -1;
  int FFd = -1;
  TBlowfish FBlow{nullptr};
  TMessageReader FReader;
};

}  // namespace chatpeer
