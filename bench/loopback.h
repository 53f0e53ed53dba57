// Both ends of a TCP connection on 127.0.0.1 made of plain system sockets: the peer that listens
// and takes in what arrives, and a writer that sends with ::send. No Qt: this is the yardstick.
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

namespace bench {

inline sockaddr_in Loopback(uint16_t Port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(Port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

inline void NoDelayNonBlocking(int Fd) {
  int one = 1;
  setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) | O_NONBLOCK);
}

class TFd {
 public:
  explicit TFd(int Fd = -1) : FFd(Fd) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() { Reset(); }
  void Reset(int Fd = -1) {
    if (FFd >= 0) close(FFd);
    FFd = Fd;
  }
  int Get() const { return FFd; }

 private:
  int FFd;
};

// Listens on an ephemeral port of 127.0.0.1 and takes in what its one connection brings.
class TLoopbackPeer {
 public:
  TLoopbackPeer() : FListener(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address = Loopback(0);
    if (bind(FListener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(FListener.Get(), 1) != 0)
      throw std::runtime_error("cannot listen on 127.0.0.1");
    socklen_t length = sizeof address;
    getsockname(FListener.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
    NoDelayNonBlocking(FListener.Get());
  }

  uint16_t Port() const { return FPort; }
  // Takes the connection once it has come; true when there is one.
  bool Accept() {
    if (FConnection.Get() < 0) {
      FConnection.Reset(accept(FListener.Get(), nullptr, nullptr));
      if (FConnection.Get() >= 0) NoDelayNonBlocking(FConnection.Get());
    }
    return FConnection.Get() >= 0;
  }
  // Adds what has arrived to Received without waiting; false when the connection is gone.
  bool Poll() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = recv(FConnection.Get(), buffer, sizeof buffer, 0);
      if (n > 0) {
        Received.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }

  std::string Received;

 private:
  TFd FListener;
  TFd FConnection;
  uint16_t FPort = 0;
};

// Connects to a peer on 127.0.0.1 and writes with one ::send per text, as a plain program does.
class TPlainWriter {
 public:
  explicit TPlainWriter(uint16_t Port) : FFd(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address = Loopback(Port);
    if (connect(FFd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot connect to 127.0.0.1");
    NoDelayNonBlocking(FFd.Get());
  }
  // Everything, as a blocking send would; a loopback connection takes a short text at once.
  void Send(const std::string& Text) {
    for (std::size_t at = 0; at < Text.size();) {
      const ssize_t n = send(FFd.Get(), Text.data() + at, Text.size() - at, MSG_NOSIGNAL);
      if (n > 0)
        at += static_cast<std::size_t>(n);
      else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        throw std::runtime_error("send failed");
    }
  }

 private:
  TFd FFd;
};

}  // namespace bench
