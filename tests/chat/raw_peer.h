// A TCP peer on 127.0.0.1 made of plain system sockets, outside the toolkit: it writes exactly the
// bytes that a test gives it and reads what arrives, without waiting.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace rawpeer {

inline sockaddr_in Loopback(uint16_t Port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(Port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

inline uint16_t PortOf(int Fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(Fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

inline void NoDelayNonBlocking(int Fd) {
  int one = 1;
  setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) | O_NONBLOCK);
}

// A port that was free a moment ago, for a listener that takes a port number.
inline uint16_t FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(0);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  uint16_t port = PortOf(fd);
  close(fd);
  return port;
}

class Peer {
 public:
  Peer() = default;
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  ~Peer() {
    Close();
    if (listener >= 0) close(listener);
  }

  // Listens on an ephemeral port of 127.0.0.1; Accept() then takes the one connection.
  uint16_t Listen() {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0)
      throw std::runtime_error("listen failed");
    NoDelayNonBlocking(listener);
    return PortOf(listener);
  }
  bool Accept() {
    if (fd < 0) {
      fd = accept(listener, nullptr, nullptr);
      if (fd >= 0) NoDelayNonBlocking(fd);
    }
    return fd >= 0;
  }

  void Connect(uint16_t Port) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(Port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("connect failed");
    NoDelayNonBlocking(fd);
  }

  void Write(const std::string& Bytes) {
    for (std::size_t at = 0; at < Bytes.size();) {
      ssize_t n = send(fd, Bytes.data() + at, Bytes.size() - at, MSG_NOSIGNAL);
      if (n > 0)
        at += static_cast<std::size_t>(n);
      else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        throw std::runtime_error("send failed");
    }
  }
  // Adds what has arrived to Received.
  void Read() {
    char buffer[4096];
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0)
      Received.append(buffer, static_cast<std::size_t>(n));
  }
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }

  std::string Received;

 private:
  int listener = -1;
  int fd = -1;
};

}  // namespace rawpeer
