// The connector: an asynchronous name lookup, then one outgoing connection.
#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>

#include <cerrno>

#include "toolkit/guard.h"
#include "toolkit/scktcomp.h"
#include "toolkit/socket_connection_p.h"
#include "toolkit/sysutils.h"

using namespace tk::sockets;

// Drives one connect at a time through Idle, LookingUp, Connecting and Connected. Each Cancel and
// Close raises attempt, so a lookup answer or a failure check that captured an older value does
// nothing.
struct TClientSocket::Impl {
  enum class State { Idle, LookingUp, Connecting, Connected };

  explicit Impl(TClientSocket* Self);
  ~Impl();

  void Start();
  void Connect(const QHostAddress& Address);
  void Cancel();
  void Close(bool WithEvent, bool Graceful);
  void Announce();
  void ConnectFailed(int ErrorCode);
  int Failed(TErrorEvent Step, int ErrorCode);

  TClientSocket* self;
  TCustomWinSocket* conn;
  State state = State::Idle;
  unsigned attempt = 0;  // a result for an earlier attempt is dropped
  // The running lookup's id for QHostInfo::abortHostLookup, or -1 when none is running.
  int lookupId = -1;
  std::string host;
  int32_t port = 0;
  // Callbacks that run after a user handler observe it and do nothing once it has ended with this
  // Impl.
  tk::Lifetime lifetime;
};

// The one connection object is made here and kept for every attempt; each attempt only attaches a
// fresh QTcpSocket to it.
TClientSocket::Impl::Impl(TClientSocket* Self)
    : self(Self), conn(new TCustomWinSocket(std::make_unique<TCustomWinSocket::Impl>())) {
  // The connection reports through these callbacks. A peer that closes ends in a graceful Close
  // with OnDisconnect.
  tk::Private(conn).events = {
      .Readable =
          [this] {
            tk::Guarded([&] {
              if (self->OnRead) self->OnRead(self, conn);
            });
          },
      .PeerClosed = [this] { Close(true, true); },
      .Failed = [this](TErrorEvent Step, int Code) { return Failed(Step, Code); },
      .Connected = [this] { Announce(); },
      .ConnectFailed = [this](int Code) { ConnectFailed(Code); },
  };
}

TClientSocket::Impl::~Impl() {
  // The lookup is aborted so its answer never arrives. FreeSocket defers deleting the connection
  // while one of its own events still holds it.
  if (lookupId != -1) QHostInfo::abortHostLookup(lookupId);
  FreeSocket(conn);
}

// Only reached while not connected, since SetActive checks. An empty host still raises
// OnDisconnect before the ESocketError. An IPv4 literal connects at once. Any other text, an IPv6
// literal included, goes through QHostInfo, and only the first IPv4 address in its answer is
// tried.
void TClientSocket::Impl::Start() {
  Cancel();  // an attempt still pending is replaced
  if (host.empty()) {
    tk::Guarded([&] {
      if (self->OnDisconnect) self->OnDisconnect(self, conn);
    });
    ThrowSocketError(EDESTADDRREQ, "connect");
  }
  QString name = QString::fromStdString(host);
  QHostAddress literal;
  if (literal.setAddress(name) && literal.protocol() == QAbstractSocket::IPv4Protocol) {
    Connect(literal);
    return;
  }
  state = State::LookingUp;
  unsigned id = attempt;
  const auto life = lifetime.Observe();
  int lookup = QHostInfo::lookupHost(
      name, QCoreApplication::instance(), [this, life, id](const QHostInfo& Info) {
        InSlot in;
        if (life.Ended() || id != attempt || state != State::LookingUp) return;
        lookupId = -1;
        for (const QHostAddress& address : Info.addresses()) {
          if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            Connect(address);
            return;
          }
        }
        // A name without an IPv4 address is a failed connect step, never a try at 0.0.0.0.
        state = State::Idle;
        ConnectFailed(ErrorCodeOf(QAbstractSocket::HostNotFoundError));
      });
  // If the answer has already settled or replaced this attempt, the id is not kept, so a later
  // Cancel never aborts a finished lookup.
  if (state == State::LookingUp && id == attempt) lookupId = lookup;
}

// The socket is attached as not yet established, so its first failure counts as a failed connect
// rather than a failed send.
void TClientSocket::Impl::Connect(const QHostAddress& Address) {
  state = State::Connecting;
  auto* socket = new QTcpSocket;
  tk::Private(conn).Attach(socket, false);
  socket->connectToHost(Address, TcpPort(port));
}

// Stops whatever is pending without any event: the lookup is aborted and a socket still connecting
// is dropped at once. A connected socket is left alone; SetActive(false) closes it through Close.
void TClientSocket::Impl::Cancel() {
  if (lookupId != -1) QHostInfo::abortHostLookup(lookupId);
  lookupId = -1;
  if (state == State::Connecting) tk::Private(conn).Release(false);
  state = State::Idle;
  ++attempt;
}

// Graceful lets queued bytes go first. A peer's close and SetActive(false) use it; a failed step
// does not.
void TClientSocket::Impl::Close(bool WithEvent, bool Graceful) {
  tk::Private(conn).Release(Graceful);
  state = State::Idle;
  ++attempt;
  if (WithEvent)
    tk::Guarded([&] {
      if (self->OnDisconnect) self->OnDisconnect(self, conn);
    });
}

void TClientSocket::Impl::Announce() {
  state = State::Connected;
  tk::Guarded([&] {
    if (self->OnConnect) self->OnConnect(self, conn);
  });
}

// No OnDisconnect follows a failed connect. The handler can set code to 0 to keep the error box
// away.
void TClientSocket::Impl::ConnectFailed(int ErrorCode) {
  tk::Private(conn).Release(false);
  state = State::Idle;
  int code = ErrorCode;
  tk::Guarded([&] {
    if (self->OnError) self->OnError(self, conn, TErrorEvent::eeConnect, code);
  });
  if (code != 0) ShowSocketError(code, "connect");
}

// The handler may close or free the component itself. The attempt number and the lifetime reveal
// that, and then no second Close runs. The returned code, possibly changed by the handler, decides
// whether the caller reports the error.
int TClientSocket::Impl::Failed(TErrorEvent Step, int ErrorCode) {
  int code = ErrorCode;
  unsigned id = attempt;
  const auto life = lifetime.Observe();
  tk::Guarded([&] {
    if (self->OnError) self->OnError(self, conn, Step, code);
  });
  // Closed right after the event, unless the handler has already done so.
  if (!life.Ended() && id == attempt && state == State::Connected) Close(true, false);
  return code;
}

TClientSocket::TClientSocket(TComponent* AOwner)
    : TComponent(AOwner), d(std::make_unique<Impl>(this)) {}

TClientSocket::~TClientSocket() = default;

bool TClientSocket::Active() const {
  return d->state == Impl::State::Connected;
}

// True while connected does nothing. False while a start is pending cancels it silently, without
// OnDisconnect.
void TClientSocket::SetActive(bool Value) {
  if (Value) {
    if (!Active()) d->Start();
  } else if (Active()) {
    d->Close(true, true);
  } else {
    d->Cancel();
  }
}

const std::string& TClientSocket::Host() const {
  return d->host;
}

void TClientSocket::SetHost(const std::string& Value) {
  // An unchanged value returns early, so it never raises even while connected.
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

TCustomWinSocket* TClientSocket::Socket() {
  return d->conn;
}
