// Private to the socket components: the connector's inside, which its tests reach too.
#pragma once

#include <QHostAddress>
#include <QHostInfo>
#include <QList>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "toolkit/core/lifetime.h"
#include "toolkit/scktcomp.h"

namespace tk::sockets {

// Finds the addresses of a host name and gives them to Done, in the resolver's order, from the
// event loop; returns an id for QHostInfo::abortHostLookup, or -1.
using HostLookup =
    std::function<int(const QString& Name, std::function<void(const QHostInfo& Info)> Done)>;
// The system's resolver.
int SystemLookup(const QString& Name, std::function<void(const QHostInfo& Info)> Done);

// How long an attempt may pend before the next address is tried beside it.
inline constexpr int NextAttemptDelayMs = 250;

}  // namespace tk::sockets

// Connects by racing the host's addresses: each address in turn, the next one as soon as an
// attempt fails or once the newest has pended for NextAttemptDelayMs. The first attempt to
// connect becomes the connection; the others are dropped.
struct TClientSocket::Impl {
  enum class State { Idle, LookingUp, Connecting, Connected };

  explicit Impl(TClientSocket* Self);
  ~Impl();

  void Start();
  void Race(const QList<QHostAddress>& Addresses);
  void StartNext();
  // One attempt, connected by Connect; the first that connects wins.
  void StartAttempt(const std::function<void(QTcpSocket*)>& Connect);
  // Through the SOCKS5 proxy, the name as typed.
  void StartProxied();
  bool Pending(QTcpSocket* Attempt) const;
  void AttemptFailed(QTcpSocket* Attempt, QAbstractSocket::SocketError Error);
  void Won(QTcpSocket* Attempt);
  void DropAttempts();
  void Cancel();
  void Close(bool WithEvent, bool Graceful);
  void ConnectFailed(int ErrorCode);
  int Failed(TErrorEvent Step, int ErrorCode);

  TClientSocket* self;
  TCustomWinSocket* conn;
  State state = State::Idle;
  unsigned attempt = 0;  // a result for an earlier activation is dropped
  int lookupId = -1;
  std::string host;
  int32_t port = 0;
  int32_t proxyPort = 0;
  tk::sockets::HostLookup lookup = tk::sockets::SystemLookup;

  // While connecting: the addresses still to try, the attempts under way (oldest first), and
  // the error of the last one that failed.
  QList<QHostAddress> addresses;
  std::vector<QTcpSocket*> attempts;
  QTimer nextAttempt;
  int lastError = 0;
  tk::Lifetime lifetime;
};
