// Shared by the socket component tests: bounded waits, a test-owned peer, the error box log.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractSocket>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/scktcomp.h"

namespace sockettest {

// Runs the event loop until Done holds or 5 s have passed; returns whether it holds.
bool SpinUntil(const std::function<bool()>& Done);
// Runs the event loop a little, for checking that something does not happen.
void Settle();

// A port that was free a moment ago, on all addresses of both families.
quint16 FreePort();
// Whether this machine can listen on ::1; tests over IPv6 skip where it cannot.
bool HasIpv6Loopback();

// A listener on an IPv4 address that answers no new connection: the one place of its queue is
// taken by a connection that it never accepts, so a further attempt waits for an answer that does
// not come.
class SilentListener {
 public:
  SilentListener(const char* Ip, quint16 Port);
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  bool Listening() const { return FFiller >= 0; }

 private:
  int FListener = -1;
  int FFiller = -1;
};

// Closes the peer's end with a reset instead of an orderly close.
void AbortWithReset(QTcpSocket& Peer);
// Waits, outside the event loop, until the component's connection has something to report.
bool WaitReadable(TCustomWinSocket& Socket);

// The host name that a reverse lookup of 127.0.0.1 finds, asked of the system directly.
std::string ReverseNameOfLoopback();

// Shows when the connection that held it has been freed.
struct FreeWitness {
  explicit FreeWitness(std::shared_ptr<int> Token) : token(Token) {}
  std::weak_ptr<int> token;
  bool Freed() const { return token.expired(); }
};
// Puts a token into the connection's Data and gives back the witness of its freeing.
FreeWitness Track(TCustomWinSocket* Socket, int Tag);
int TagOf(TCustomWinSocket* Socket);

// Replaces the error box with a log of the messages it would show.
class SocketTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::vector<std::string> log;  // events and error boxes, in the order they happened
  int Boxes() const;
};

const char* NameOf(TErrorEvent Event);

}  // namespace sockettest
