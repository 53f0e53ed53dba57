/*
 * Helpers for the socket tests: bounded event-loop waits, port probes, and raw POSIX sockets for
 * conditions Qt does not produce on its own (a listener whose queue is full, a close by reset, a
 * readiness poll outside the event loop). Track and TagOf mark each connection through its Data
 * field, and FreeWitness watches for that connection being freed. SocketTest::SetUp points the
 * toolkit's error box at the fixture's log, and TearDown removes the hook. So boxes are logged
 * only between those two calls, and Boxes counts them afterwards.
 */
#include "socket_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpServer>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "toolkit/guard.h"
#include "toolkit/net/socket_connection.h"

namespace sockettest {

// Done is checked before each turn, so a condition that already holds returns true without running
// the loop. Each turn processes events for at most 20 ms, and the deadline is checked only between
// turns, so the wait can run slightly past 5 s.
bool SpinUntil(const std::function<bool()>& Done) {
  QDeadlineTimer deadline(5000);
  while (!Done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

void Settle() {
  QDeadlineTimer deadline(200);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Port 0 lets the system choose a port. The probe closes when it goes out of scope, which frees
// the port for the caller. If listen fails, serverPort() gives 0.
quint16 FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::Any, 0);
  return probe.serverPort();
}

bool HasIpv6Loopback() {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

SilentListener::SilentListener(const char* Ip, quint16 Port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(Port);
  ::inet_pton(AF_INET, Ip, &address.sin_addr);
  const auto* where = reinterpret_cast<const sockaddr*>(&address);
  FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A backlog of 0 leaves room for one pending connection, which the filler takes. If bind or
  // listen fails, FFiller stays -1, so Listening() is false, and the destructor still closes
  // FListener.
  if (::bind(FListener, where, sizeof address) != 0 || ::listen(FListener, 0) != 0) return;
  const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(filler, where, sizeof address) == 0)
    FFiller = filler;
  else
    ::close(filler);
}

SilentListener::~SilentListener() {
  if (FFiller >= 0) ::close(FFiller);
  if (FListener >= 0) ::close(FListener);
}

void AbortWithReset(QTcpSocket& Peer) {
  // SO_LINGER switched on with a zero timeout makes the close that follows send a reset rather
  // than an orderly close.
  linger reset{1, 0};
  ::setsockopt(static_cast<int>(Peer.socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset,
               sizeof reset);
  Peer.abort();
}

bool WaitReadable(TCustomWinSocket& Socket) {
  // Polls the descriptor directly for up to 5 s, without Qt's notifiers, so no component handler
  // runs during the wait.
  pollfd p{static_cast<int>(tk::Private(&Socket).socket->socketDescriptor()), POLLIN, 0};
  return ::poll(&p, 1, 5000) == 1;
}

std::string ReverseNameOfLoopback() {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // NI_NAMEREQD makes the lookup fail rather than give back the numeric address, and that failure
  // comes back as an empty string.
  char name[NI_MAXHOST];
  if (::getnameinfo(reinterpret_cast<sockaddr*>(&address), sizeof address, name, sizeof name,
                    nullptr, 0, NI_NAMEREQD) != 0)
    return {};
  return name;
}

FreeWitness Track(TCustomWinSocket* Socket, int Tag) {
  // Data holds the only shared owner of the token and the witness holds a weak reference. The
  // witness therefore expires when the connection's Data is destroyed. TagOf relies on Data having
  // been set here, because any_cast throws for any other content.
  auto token = std::make_shared<int>(Tag);
  Socket->Data = token;
  return FreeWitness(token);
}

int TagOf(TCustomWinSocket* Socket) {
  return *std::any_cast<std::shared_ptr<int>>(Socket->Data);
}

void SocketTest::SetUp() {
  tk::SetErrorBox(
      [this](const std::string&, const std::string& Message) { log.push_back("box: " + Message); });
}

void SocketTest::TearDown() {
  tk::SetErrorBox({});
}

int SocketTest::Boxes() const {
  return static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string& Entry) {
    return Entry.rfind("box: ", 0) == 0;
  }));
}

// Gives "?" for a value that matches none of the listed enumerators.
const char* NameOf(TErrorEvent Event) {
  switch (Event) {
    case TErrorEvent::eeGeneral:
      return "general";
    case TErrorEvent::eeSend:
      return "send";
    case TErrorEvent::eeReceive:
      return "receive";
    case TErrorEvent::eeConnect:
      return "connect";
    case TErrorEvent::eeDisconnect:
      return "disconnect";
    case TErrorEvent::eeAccept:
      return "accept";
  }
  return "?";
}

}  // namespace sockettest
