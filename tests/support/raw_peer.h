// A TCP peer on 127.0.0.1 made of plain system sockets, outside the toolkit: it writes exactly the
// bytes that a test gives it and reads what arrives, without waiting.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace rawpeer {

inline constexpr const char* FirstLoopback = "127.0.0.1";
inline constexpr const char* SecondLoopback = "127.0.0.2";

inline sockaddr_in AddressOf(const char* Ip, uint16_t Port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(Port);
  inet_pton(AF_INET, Ip, &address.sin_addr);
  return address;
}

inline sockaddr_in Loopback(uint16_t Port) {
  return AddressOf(FirstLoopback, Port);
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

// A port that was free a moment ago on every local address, as a listener on all of them binds
// it. The probe neither listens nor connects, so it leaves nothing behind.
inline uint16_t FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = AddressOf("0.0.0.0", 0);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  uint16_t port = PortOf(fd);
  close(fd);
  return port;
}

// True when something accepts connections on 127.0.0.1 at Port.
inline bool Reachable(uint16_t Port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(Port);
  bool reached = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return reached;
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
    if (!TryConnect(Port)) throw std::runtime_error("connect failed");
  }
  // Connects from the address From to To (127.0.0.1 unless the test stands elsewhere) at Port;
  // false when refused.
  bool TryConnect(uint16_t Port, const char* From = FirstLoopback, const char* To = FirstLoopback) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in source = AddressOf(From, 0);
    sockaddr_in target = AddressOf(To, Port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
      Close();
      return false;
    }
    NoDelayNonBlocking(fd);
    return true;
  }

  // Writes all of Bytes, waiting while the connection takes no more.
  void Write(const std::string& Bytes) {
    for (std::size_t at = 0; at < Bytes.size();) {
      ssize_t n = send(fd, Bytes.data() + at, Bytes.size() - at, MSG_NOSIGNAL);
      if (n > 0) {
        at += static_cast<std::size_t>(n);
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd writable{fd, POLLOUT, 0};
        poll(&writable, 1, 10);
      } else {
        throw std::runtime_error("send failed");
      }
    }
  }
  // Adds what has arrived to Received, and notes an orderly close by the other side.
  void Read() {
    if (fd < 0) return;
    char buffer[4096];
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0)
      Received.append(buffer, static_cast<std::size_t>(n));
    if (n == 0) Closed = true;
  }
  // Sleeps until something arrives (or the other side closes), at most Ms milliseconds.
  void WaitReadable(int Ms) {
    if (fd < 0) return;
    pollfd readable{fd, POLLIN, 0};
    poll(&readable, 1, Ms);
  }
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  // Closes with a reset instead of an orderly close, as a peer that crashed.
  void Abort() {
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    Close();
  }

  std::string Received;
  bool Closed = false;

 private:
  int listener = -1;
  int fd = -1;
};

}  // namespace rawpeer
