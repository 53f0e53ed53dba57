// TServerSocket and TServerWinSocket (toolkit/scktcomp.h): the listener and its list of accepted
// connections.
#include "toolkit/scktcomp.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "base/sysutils.h"
#include "toolkit/guard.h"
#include "toolkit/net/socket_connection.h"

using namespace tk::sockets;

namespace {

// Hands every accepted descriptor over at once, so that the connection's notifications are
// attached before anything can arrive on it.
class Listener : public QTcpServer {
 public:
  // Set by Open to forward each accepted descriptor to Impl::Incoming; overriding
  // incomingConnection below means Qt never wraps the descriptor in a socket of its own or queues
  // it as a pending connection.
  std::function<void(qintptr)> Incoming;

 protected:
  void incomingConnection(qintptr Handle) override {
    InSlot in;
    Incoming(Handle);
  }
};

}  // namespace

// The listener is non-null exactly while the server listens, which is all Active() checks.
struct TServerSocket::Impl {
  explicit Impl(TServerSocket* Self) : self(Self) {}

  void Open();
  void CloseAll();
  void Incoming(qintptr Handle);
  void Announce(TCustomWinSocket* Socket);
  void Close(TCustomWinSocket* Socket, bool WithEvent, bool Graceful);
  int Failed(TCustomWinSocket* Socket, TErrorEvent Step, int ErrorCode);
  bool Listed(TCustomWinSocket* Socket) const {
    return std::find(connections.begin(), connections.end(), Socket) != connections.end();
  }

  TServerSocket* self;
  Listener* listener = nullptr;
  // Close removes a socket from this list, so Listed tells deferred code whether a socket still
  // belongs to the server.
  std::vector<TCustomWinSocket*> connections;  // in the order of acceptance
  int32_t port = 0;
  bool loopbackOnly = false;
  // Observed before user handlers run; after each one, Ended() is checked before the code goes on
  // to use this Impl's state.
  tk::Lifetime lifetime;
};

// Each failure throws with the listener deleted, so it is assigned only once listen succeeds and a
// failed Open leaves the server inactive. A port already taken gives AddressInUseError, reported
// as "bind"; errors outside the three listed are reported as "listen".
void TServerSocket::Impl::Open() {
  auto* l = new Listener;
  l->Incoming = [this](qintptr Handle) { Incoming(Handle); };
  l->setListenBacklogSize(5);
  // One dual-stack socket takes peers of both families; where the system has no IPv6, Qt's
  // socket falls back to IPv4 alone.
  const QHostAddress address =
      loopbackOnly ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::Any);
  if (!l->listen(address, TcpPort(port))) {
    QAbstractSocket::SocketError error = l->serverError();
    delete l;
    bool binding = error == QAbstractSocket::AddressInUseError ||
                   error == QAbstractSocket::SocketAccessError ||
                   error == QAbstractSocket::SocketAddressNotAvailableError;
    ThrowSocketError(ErrorCodeOf(error), binding ? "bind" : "listen");
  }
  listener = l;
}

// The list is swapped out first, so it is already empty while FreeSocket runs; a Close reached
// during freeing finds nothing and returns.
void TServerSocket::Impl::CloseAll() {
  std::vector<TCustomWinSocket*> closing;
  closing.swap(connections);
  for (TCustomWinSocket* s : closing) FreeSocket(s);
  if (listener) {
    listener->close();
    DisposeQtObject(listener);
    listener = nullptr;
  }
}

// Once Qt refuses the descriptor, no socket owns it, so it is closed here.
void TServerSocket::Impl::Incoming(qintptr Handle) {
  auto* qt = new QTcpSocket;
  if (!qt->setSocketDescriptor(Handle)) {
    delete qt;
    ::close(static_cast<int>(Handle));
    return;
  }
  auto* s = new TCustomWinSocket(std::make_unique<TCustomWinSocket::Impl>());
  // The notifications are set before Attach hands over the socket.
  tk::Private(s).events = {
      .Readable =
          [this, s] {
            tk::Guarded([&] {
              if (self->OnClientRead) self->OnClientRead(self, s);
            });
          },
      .PeerClosed = [this, s] { Close(s, true, true); },
      .Failed = [this, s](TErrorEvent Step, int Code) { return Failed(s, Step, Code); },
  };
  tk::Private(s).Attach(qt);
  // Appended, so Connections(Index) counts in the order of acceptance.
  connections.push_back(s);
  // Announced from the event loop, ahead of anything the peer sends.
  const auto life = tk::Private(s).lifetime.Observe();
  // Queued, so Announce runs on a later pass of the event loop; by then the socket may have been
  // freed or closed, which life and Listed catch.
  QMetaObject::invokeMethod(
      qt,
      [this, s, life] {
        InSlot in;
        if (!life.Ended() && Listed(s)) Announce(s);
      },
      Qt::QueuedConnection);
}

// OnClientConnect may free the server or close the socket, so OnAccept runs only if neither
// happened.
void TServerSocket::Impl::Announce(TCustomWinSocket* Socket) {
  SocketHold hold(Socket);
  const auto life = lifetime.Observe();
  TServerSocket* server = self;
  tk::Guarded([&] {
    if (server->OnClientConnect) server->OnClientConnect(server, Socket);
  });
  if (life.Ended() || !Listed(Socket)) return;
  tk::Guarded([&] {
    if (server->OnAccept) server->OnAccept(server, Socket);
  });
}

// Sockets not in the list are ignored, so a second close of the same socket does nothing. It
// leaves the list before Release, so calls made while it is released already find it gone.
void TServerSocket::Impl::Close(TCustomWinSocket* Socket, bool WithEvent, bool Graceful) {
  auto it = std::find(connections.begin(), connections.end(), Socket);
  if (it == connections.end()) return;
  connections.erase(it);
  SocketHold hold(Socket);
  tk::Private(Socket).Release(Graceful);
  FreeSocket(Socket);  // once the handler below has returned
  TServerSocket* server = self;
  if (WithEvent) {
    tk::Guarded([&] {
      if (server->OnClientDisconnect) server->OnClientDisconnect(server, Socket);
    });
  }
}

// The code is returned to the caller, and the socket is closed without grace only if OnClientError
// left the server alive.
int TServerSocket::Impl::Failed(TCustomWinSocket* Socket, TErrorEvent Step, int ErrorCode) {
  int code = ErrorCode;
  const auto life = lifetime.Observe();
  TServerSocket* server = self;
  if (server->OnClientError) {
    tk::Guarded([&] { server->OnClientError(server, Socket, Step, code); });
  }
  if (!life.Ended()) Close(Socket, true, false);
  return code;
}

int TServerWinSocket::ActiveConnections() const {
  return static_cast<int>(tk::Private(&FServer).connections.size());
}

TCustomWinSocket* TServerWinSocket::Connections(int Index) const {
  const auto& list = tk::Private(&FServer).connections;
  // For example, with 3 connections any Index outside 0 to 2 throws.
  if (Index < 0 || Index >= static_cast<int>(list.size())) ThrowListIndexError(Index);
  return list[static_cast<size_t>(Index)];
}

TServerSocket::TServerSocket(TComponent* AOwner)
    : TComponent(AOwner), d(std::make_unique<Impl>(this)) {}

TServerSocket::~TServerSocket() {
  // Frees every accepted connection, then the listener.
  d->CloseAll();
}

bool TServerSocket::Active() const {
  return d->listener != nullptr;
}

void TServerSocket::SetActive(bool Value) {
  // Setting the current state again neither reopens nor closes anything.
  if (Value == Active()) return;
  if (Value)
    d->Open();
  else
    d->CloseAll();
}

int32_t TServerSocket::Port() const {
  return d->port;
}

void TServerSocket::SetPort(int32_t Value) {
  if (Value == d->port) return;
  // The same value is accepted even while active, since the comparison comes first; only a
  // different port throws.
  if (Active()) throw ESocketError("Cannot change the port while the socket is active");
  d->port = Value;
}

bool TServerSocket::LoopbackOnly() const {
  return d->loopbackOnly;
}

void TServerSocket::SetLoopbackOnly(bool Value) {
  if (Value == d->loopbackOnly) return;
  // As with the port, only a real change is refused while the server listens.
  if (Active()) throw ESocketError("Cannot change the address while the socket is active");
  d->loopbackOnly = Value;
}
