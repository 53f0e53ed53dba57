// TClientSocket (toolkit/scktcomp.h), the connector: an asynchronous name lookup, then a race of
// attempts over the addresses found.
#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "base/sysutils.h"
#include "toolkit/guard.h"
#include "toolkit/net/socket_client.h"
#include "toolkit/net/socket_connection.h"
#include "toolkit/scktcomp.h"

namespace tk::sockets {

int SystemLookup(const QString& Name, std::function<void(const QHostInfo&)> Done) {
  return QHostInfo::lookupHost(Name, QCoreApplication::instance(), std::move(Done));
}

}  // namespace tk::sockets

using namespace tk::sockets;

namespace {

// A Host that is an address itself: IPv4, or IPv6 with or without the brackets that URLs put
// around it.
std::optional<QHostAddress> LiteralOf(const std::string& Host) {
  QString text = QString::fromStdString(Host);
  // Brackets count only around at least one character, so "[::1]" becomes "::1"; a bracketed IPv4
  // address is rejected below.
  const bool bracketed = text.size() > 2 && text.front() == u'[' && text.back() == u']';
  if (bracketed) text = text.mid(1, text.size() - 2);
  QHostAddress address;
  if (!address.setAddress(text)) return std::nullopt;
  if (bracketed && address.protocol() != QAbstractSocket::IPv6Protocol) return std::nullopt;
  return address;
}

}  // namespace

TClientSocket::Impl::Impl(TClientSocket* Self)
    : self(Self), conn(new TCustomWinSocket(std::make_unique<TCustomWinSocket::Impl>())) {
  // Data reaches OnRead, a clean close by the peer becomes a graceful Close with OnDisconnect, and
  // a failed step goes through Failed.
  tk::Private(conn).events = {
      .Readable =
          [this] {
            tk::Guarded([&] {
              if (self->OnRead) self->OnRead(self, conn);
            });
          },
      .PeerClosed = [this] { Close(true, true); },
      .Failed = [this](TErrorEvent Step, int Code) { return Failed(Step, Code); },
  };
  // Single-shot: StartNext rearms it after each new attempt while addresses remain, so one timeout
  // adds exactly one attempt.
  nextAttempt.setSingleShot(true);
  nextAttempt.setTimerType(Qt::PreciseTimer);
  nextAttempt.setInterval(NextAttemptDelayMs);
  QObject::connect(&nextAttempt, &QTimer::timeout, &nextAttempt, [this] {
    InSlot in;
    if (state == State::Connecting) StartNext();
  });
}

TClientSocket::Impl::~Impl() {
  if (lookupId != -1) QHostInfo::abortHostLookup(lookupId);
  DropAttempts();
  FreeSocket(conn);
}

void TClientSocket::Impl::Start() {
  // Cancel also bumps attempt, so results still on their way for an earlier activation are
  // ignored.
  Cancel();  // an attempt still pending is replaced
  if (host.empty()) {
    tk::Guarded([&] {
      if (self->OnDisconnect) self->OnDisconnect(self, conn);
    });
    // OnDisconnect runs before the throw, and state is left Idle.
    ThrowSocketError(EDESTADDRREQ, "connect");
  }
  // With a proxy, the name goes to it unresolved: no local lookup and no race.
  if (proxyPort != 0) {
    StartProxied();
    return;
  }
  if (auto literal = LiteralOf(host)) {
    Race({*literal});
    return;
  }
  state = State::LookingUp;
  unsigned id = attempt;
  // The answer may come after this Impl is gone or after another Start; life and id detect both.
  const auto life = lifetime.Observe();
  int lookup = this->lookup(QString::fromStdString(host), [this, life, id](const QHostInfo& Info) {
    InSlot in;
    if (life.Ended() || id != attempt || state != State::LookingUp) return;
    lookupId = -1;
    // A name without an address is a failed connect step, never a try at 0.0.0.0.
    if (Info.addresses().isEmpty()) {
      state = State::Idle;
      ConnectFailed(ErrorCodeOf(QAbstractSocket::HostNotFoundError));
      return;
    }
    Race(Info.addresses());
  });
  // If Done already ran inside the call, state has left LookingUp and the id is not kept, so a
  // finished lookup is never aborted.
  if (state == State::LookingUp && id == attempt) lookupId = lookup;
}

void TClientSocket::Impl::Race(const QList<QHostAddress>& Addresses) {
  state = State::Connecting;
  addresses = Addresses;
  // lastError is reset per race; each failed attempt overwrites it, so ConnectFailed reports the
  // newest failure.
  lastError = 0;
  StartNext();
}

void TClientSocket::Impl::StartProxied() {
  state = State::Connecting;
  addresses.clear();
  lastError = 0;
  StartAttempt([this](QTcpSocket* Socket) {
    // SOCKS5 with the name handed over: Qt looks nothing up itself for a proxy that resolves.
    QNetworkProxy proxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"),
                        TcpPort(proxyPort));
    proxy.setCapabilities(QNetworkProxy::TunnelingCapability |
                          QNetworkProxy::HostNameLookupCapability);
    Socket->setProxy(proxy);
    Socket->connectToHost(QString::fromStdString(host), TcpPort(port));
  });
}

void TClientSocket::Impl::StartNext() {
  nextAttempt.stop();
  // With no address left, the attempts under way simply continue.
  if (addresses.isEmpty()) return;
  const QHostAddress address = addresses.takeFirst();
  StartAttempt([this, address](QTcpSocket* Socket) {
    // No proxy of the application's: a direct connection is direct.
    Socket->setProxy(QNetworkProxy::NoProxy);
    Socket->connectToHost(address, TcpPort(port));
  });
  // The timer runs only while an address waits. With A, B and C, A starts at 0 ms, B at 250 ms (or
  // as soon as A fails), and C 250 ms after B.
  if (!addresses.isEmpty()) nextAttempt.start();
}

void TClientSocket::Impl::StartAttempt(const std::function<void(QTcpSocket*)>& Connect) {
  // Owned through attempts until Won hands it to conn, or AttemptFailed or DropAttempts dispose of
  // it.
  auto* socket = new QTcpSocket;
  LimitReads(socket);
  attempts.push_back(socket);
  // Queued, as every socket event: a failure that connectToHost meets at once comes from the
  // event loop too.
  const auto life = lifetime.Observe();
  QObject::connect(
      socket, &QTcpSocket::connected, socket,
      [this, life, socket] {
        InSlot in;
        if (!life.Ended() && Pending(socket)) Won(socket);
      },
      Qt::QueuedConnection);
  QObject::connect(
      socket, &QTcpSocket::errorOccurred, socket,
      [this, life, socket](QAbstractSocket::SocketError Error) {
        InSlot in;
        if (!life.Ended() && Pending(socket)) AttemptFailed(socket, Error);
      },
      Qt::QueuedConnection);
  // Connect comes after both handlers are connected, so neither signal can be missed.
  Connect(socket);
}

bool TClientSocket::Impl::Pending(QTcpSocket* Attempt) const {
  return std::find(attempts.begin(), attempts.end(), Attempt) != attempts.end();
}

void TClientSocket::Impl::AttemptFailed(QTcpSocket* Attempt, QAbstractSocket::SocketError Error) {
  std::erase(attempts, Attempt);
  // Once it is erased, Pending fails for this socket, so a queued signal of it that still arrives
  // is ignored.
  Attempt->disconnect();
  Attempt->abort();
  DisposeQtObject(Attempt);
  lastError = ErrorCodeOf(Error);
  // A failure starts the next address at once instead of waiting for the timer. The race fails
  // only when no address is left and no attempt pends.
  if (!addresses.isEmpty()) {
    StartNext();
  } else if (attempts.empty()) {
    state = State::Idle;
    ConnectFailed(lastError);
  }
}

void TClientSocket::Impl::Won(QTcpSocket* Attempt) {
  std::erase(attempts, Attempt);
  Attempt->disconnect();
  DropAttempts();
  addresses.clear();
  state = State::Connected;
  // CatchUp reports, from the event loop, data or a close that came before conn's own handlers
  // were connected.
  tk::Private(conn).Attach(Attempt);
  tk::Private(conn).CatchUp();
  // Keeps conn alive if OnConnect frees the component.
  SocketHold hold(conn);
  tk::Guarded([&] {
    if (self->OnConnect) self->OnConnect(self, conn);
  });
}

void TClientSocket::Impl::DropAttempts() {
  nextAttempt.stop();
  std::vector<QTcpSocket*> dropped;
  // The swap empties attempts before any socket is touched, so Pending is false for each of them
  // while they are disposed.
  dropped.swap(attempts);
  for (QTcpSocket* socket : dropped) {
    socket->disconnect();
    socket->abort();
    DisposeQtObject(socket);
  }
}

void TClientSocket::Impl::Cancel() {
  if (lookupId != -1) QHostInfo::abortHostLookup(lookupId);
  lookupId = -1;
  DropAttempts();
  addresses.clear();
  state = State::Idle;
  ++attempt;
}

void TClientSocket::Impl::Close(bool WithEvent, bool Graceful) {
  tk::Private(conn).Release(Graceful);
  state = State::Idle;
  ++attempt;
  if (WithEvent)
    tk::Guarded([&] {
      if (self->OnDisconnect) self->OnDisconnect(self, conn);
    });
}

void TClientSocket::Impl::ConnectFailed(int ErrorCode) {
  int code = ErrorCode;
  tk::Guarded([&] {
    if (self->OnError) self->OnError(self, conn, TErrorEvent::eeConnect, code);
  });
  // A handler that sets the code to 0 suppresses the error box.
  if (code != 0) ShowSocketError(code, "connect");
}

int TClientSocket::Impl::Failed(TErrorEvent Step, int ErrorCode) {
  int code = ErrorCode;
  unsigned id = attempt;
  const auto life = lifetime.Observe();
  tk::Guarded([&] {
    if (self->OnError) self->OnError(self, conn, Step, code);
  });
  // Closed right after the event, unless the handler has already done so.
  if (!life.Ended() && id == attempt && state == State::Connected) Close(true, false);
  // Lost and SendFailed show the error box only for a nonzero code left here.
  return code;
}

TClientSocket::TClientSocket(TComponent* AOwner)
    : TComponent(AOwner), d(std::make_unique<Impl>(this)) {}

TClientSocket::~TClientSocket() = default;

bool TClientSocket::Active() const {
  return d->state == Impl::State::Connected;
}

void TClientSocket::SetActive(bool Value) {
  if (Value) {
    // Activating while a lookup or race runs starts over, since Start cancels first.
    if (!Active()) d->Start();
  } else if (Active()) {
    d->Close(true, true);
  } else {
    // Not connected: any lookup or race in progress is stopped, with no OnDisconnect.
    d->Cancel();
  }
}

const std::string& TClientSocket::Host() const {
  return d->host;
}

void TClientSocket::SetHost(const std::string& Value) {
  if (Value == d->host) return;
  if (Active()) throw ESocketError("Cannot change the host while the socket is active");
  d->host = Value;
}

int32_t TClientSocket::Port() const {
  return d->port;
}

void TClientSocket::SetPort(int32_t Value) {
  if (Value == d->port) return;
  if (Active()) throw ESocketError("Cannot change the port while the socket is active");
  d->port = Value;
}

int32_t TClientSocket::ProxyPort() const {
  return d->proxyPort;
}

void TClientSocket::SetProxyPort(int32_t Value) {
  if (Value == d->proxyPort) return;
  if (Active()) throw ESocketError("Cannot change the proxy while the socket is active");
  d->proxyPort = Value;
}

TCustomWinSocket* TClientSocket::Socket() {
  return d->conn;
}
