/*
 * Holds one TCP connection on a QTcpSocket and turns Qt's signals into the owner's events. Attach
 * wires queued slots that sort out readable data, a peer close and failures, then pass them to the
 * callbacks in events. Release detaches the socket, so its late signals are dropped. A SocketHold
 * taken for each event keeps the TCustomWinSocket alive if a handler asks to free it; FreeSocket
 * then only marks it doomed, and the last hold deletes it. Failures met in the event loop go to
 * ShowSocketError, while those inside SendText or ReceiveText are thrown to the caller.
 */
#include "toolkit/socket_connection.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QMetaObject>

#include <sys/socket.h>

#include <cerrno>
#include <exception>
#include <system_error>

#include "toolkit/guard.h"
#include "toolkit/sysutils.h"

namespace tk::sockets {
namespace {

// Counts the slot bodies running, nested. While it is non-zero, DisposeQtObject defers deletion,
// so a socket is not deleted while Qt is still delivering one of its signals.
int slotDepth = 0;

// What a readable socket holds, seen without taking anything from it.
struct Peek {
  enum Kind { Data, Closed, Failed, Nothing } kind;
  int error;
};

// Peeks one byte without blocking or consuming it. More than 0 means data, 0 means the peer closed
// in order, and EAGAIN means nothing waits yet; an interrupted call is retried.
Peek PeekAt(qintptr Descriptor) {
  char byte;
  for (;;) {
    ssize_t n = ::recv(static_cast<int>(Descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) return {Peek::Data, 0};
    if (n == 0) return {Peek::Closed, 0};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {Peek::Nothing, 0};
    return {Peek::Failed, errno};
  }
}

}  // namespace

// Maps Qt's error kinds onto errno values so every path reports one kind of ErrorCode; any kind
// not listed becomes EIO.
int ErrorCodeOf(QAbstractSocket::SocketError Error) {
  switch (Error) {
    case QAbstractSocket::ConnectionRefusedError:
      return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError:
      return ECONNRESET;
    case QAbstractSocket::HostNotFoundError:
      return EHOSTUNREACH;
    case QAbstractSocket::SocketAccessError:
      return EACCES;
    case QAbstractSocket::SocketResourceError:
      return EMFILE;
    case QAbstractSocket::SocketTimeoutError:
      return ETIMEDOUT;
    case QAbstractSocket::DatagramTooLargeError:
      return EMSGSIZE;
    case QAbstractSocket::NetworkError:
      return ENETUNREACH;
    case QAbstractSocket::AddressInUseError:
      return EADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError:
      return EADDRNOTAVAIL;
    case QAbstractSocket::UnsupportedSocketOperationError:
      return EOPNOTSUPP;
    default:
      return EIO;
  }
}

// For example, ECONNREFUSED with Api "connect" gives "Socket error: ", the system's text for that
// code, the number in parentheses, then " in connect".
std::string SocketErrorText(int ErrorCode, const char* Api) {
  return "Socket error: " + std::generic_category().message(ErrorCode) + " (" +
         std::to_string(ErrorCode) + ") in " + Api;
}

void ThrowSocketError(int ErrorCode, const char* Api) {
  throw ESocketError(SocketErrorText(ErrorCode, Api));
}

// Reports without throwing, for failures met in slots run by the event loop, where no caller is
// there to catch.
void ShowSocketError(int ErrorCode, const char* Api) {
  tk::ShowException(std::make_exception_ptr(ESocketError(SocketErrorText(ErrorCode, Api))));
}

InSlot::InSlot() {
  ++slotDepth;
}
InSlot::~InSlot() {
  --slotDepth;
}

// Inside a slot the object goes through deleteLater. Outside any slot, or with no application to
// run the event loop, it is deleted at once.
void DisposeQtObject(QObject* Object) {
  if (slotDepth > 0 && QCoreApplication::instance())
    Object->deleteLater();
  else
    delete Object;
}

void Dispatch(const std::function<void()>& Handler) {
  tk::Guarded(Handler);
}

// Held for the length of an event, so a handler that frees the connection only marks it; the last
// hold's destructor then deletes it.
SocketHold::SocketHold(TCustomWinSocket* Socket) : FSocket(Socket) {
  ++FSocket->impl().holds;
}

SocketHold::~SocketHold() {
  auto& d = FSocket->impl();
  if (--d.holds == 0 && d.doomed) delete FSocket;
}

// It is let go gracefully first, so queued bytes still go and its late signals are dropped. It is
// deleted now unless one of its events is in progress.
void FreeSocket(TCustomWinSocket* Socket) {
  auto& d = Socket->impl();
  d.Release(true);
  if (d.holds > 0)
    d.doomed = true;
  else
    delete Socket;
}

}  // namespace tk::sockets

using namespace tk::sockets;

TCustomWinSocket::Impl::~Impl() {
  Release(true);
}

// Each slot checks that the Impl still lives (alive) and that this socket is still the attached
// one. Release clears socket first, so anything queued for a released socket stops here. Socket is
// the context object, so the connections end with it.
void TCustomWinSocket::Impl::Attach(QTcpSocket* Socket, bool IsEstablished) {
  socket = Socket;
  established = IsEstablished;
  pending.clear();
  // Queued, so that handlers never run inside Qt's own socket code; events that were already
  // on their way when the socket was let go are dropped here.
  std::weak_ptr<char> life = alive;
  auto current = [this, life, Socket] { return !life.expired() && socket == Socket; };
  QObject::connect(
      Socket, &QTcpSocket::connected, Socket,
      [this, current] {
        InSlot in;
        if (current()) Established();
      },
      Qt::QueuedConnection);
  QObject::connect(
      Socket, &QTcpSocket::readyRead, Socket,
      [this, current] {
        InSlot in;
        if (current()) ReadyRead();
      },
      Qt::QueuedConnection);
  QObject::connect(
      Socket, &QTcpSocket::errorOccurred, Socket,
      [this, current](QAbstractSocket::SocketError Error) {
        InSlot in;
        if (current()) SocketFailed(Error);
      },
      Qt::QueuedConnection);
  QObject::connect(
      Socket, &QTcpSocket::disconnected, Socket,
      [this, current] {
        InSlot in;
        if (current()) Disconnected();
      },
      Qt::QueuedConnection);
}

// socket is cleared before Qt is told anything, so every signal from here on finds current()
// false. A socket still closing deletes itself once it is disconnected.
void TCustomWinSocket::Impl::Release(bool Graceful) {
  QTcpSocket* s = socket;
  socket = nullptr;
  established = false;
  pending.clear();
  if (!s) return;
  // A graceful close still sends what is queued; the socket goes once it has.
  if (Graceful && s->state() == QAbstractSocket::ConnectedState)
    s->disconnectFromHost();
  else
    s->abort();
  if (s->state() == QAbstractSocket::UnconnectedState)
    DisposeQtObject(s);
  else
    QObject::connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
}

void TCustomWinSocket::Impl::Established() {
  // The hold keeps self until the owner's handler returns, even if that handler frees the
  // connection.
  SocketHold hold(self);
  established = true;
  // Each send is a line that a person is waiting for.
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  if (events.Established) events.Established();
}

// The peek tells data, an orderly close and a failure apart, which readyRead alone does not. Data
// waiting is always handed to Readable first; only a peek that finds no data reports the close or
// failure.
void TCustomWinSocket::Impl::ReadyRead() {
  if (!Open()) return;
  SocketHold hold(self);
  QTcpSocket* s = socket;
  auto still = [this, s] { return socket == s; };

  Peek peek = PeekAt(s->socketDescriptor());
  if (peek.kind == Peek::Nothing) {
    // Nothing waits after all; a read re-arms Qt's notification.
    if (!Pull(1)) return;
    if (pending.empty()) return;
    peek.kind = Peek::Data;
  }
  // What arrived before a close is delivered before it.
  if (peek.kind == Peek::Data || !pending.empty()) {
    if (events.Readable) events.Readable();
    // The handler may have closed or freed the socket; then nothing more is done with it.
    if (!still()) return;
    // Qt notifies again only after a read: take what the handler left, so that a close behind
    // it is still seen.
    if (peek.kind == Peek::Data) {
      Pull(0);
      return;
    }
  }
  if (peek.kind == Peek::Closed) {
    if (events.PeerClosed) events.PeerClosed();
    return;
  }
  // A peek failure means the peer aborted, reported as eeDisconnect. The owner's Failed callback
  // decides about closing, and the code it leaves goes to the error box.
  int left = events.Failed ? events.Failed(TErrorEvent::eeDisconnect, peek.error) : peek.error;
  if (left != 0) ShowSocketError(left, "recv");
}

// Makes room in pending for all that Qt says is available, or AtLeast bytes if that is more, and
// reads into it. Example: 0 available with AtLeast 1 reads up to one byte; 0 with AtLeast 0 reads
// nothing and returns true. Returns false only when the read failed, after reporting that as a
// close or a failure.
bool TCustomWinSocket::Impl::Pull(qint64 AtLeast) {
  qint64 want = std::max(socket->bytesAvailable(), AtLeast);
  if (want <= 0) return true;
  size_t old = pending.size();
  pending.resize(old + static_cast<size_t>(want));
  qint64 got = socket->read(pending.data() + old, want);
  // A short read keeps just what came; a failed read (-1) keeps nothing.
  pending.resize(old + static_cast<size_t>(std::max<qint64>(got, 0)));
  if (got >= 0) return true;
  // Qt has closed the socket under the read; it cannot say whether the peer aborted.
  QAbstractSocket::SocketError error = socket->error();
  if (error == QAbstractSocket::RemoteHostClosedError) {
    if (events.PeerClosed) events.PeerClosed();
  } else {
    int left = events.Failed ? events.Failed(TErrorEvent::eeReceive, ErrorCodeOf(error))
                             : ErrorCodeOf(error);
    if (left != 0) ShowSocketError(left, "recv");
  }
  return false;
}

void TCustomWinSocket::Impl::SocketFailed(QAbstractSocket::SocketError Error) {
  SocketHold hold(self);
  int code = ErrorCodeOf(Error);
  // Before the connection is established, any failure belongs to the connect. It is passed on
  // without the error box, and the owner decides what to show.
  if (!established) {
    if (events.ConnectFailed) events.ConnectFailed(code);
    return;
  }
  // Unbuffered, Qt itself only writes: a failure it reports is one of sending what was queued.
  int left = events.Failed ? events.Failed(TErrorEvent::eeSend, code) : code;
  if (left != 0) ShowSocketError(left, "send");
}

void TCustomWinSocket::Impl::Disconnected() {
  if (!established) return;
  SocketHold hold(self);
  if (events.PeerClosed) events.PeerClosed();
}

// Unlike the event-loop paths this throws, so the caller of SendText or ReceiveText sees the error
// unless the handler cleared it.
void TCustomWinSocket::Impl::FailNow(TErrorEvent Step, int ErrorCode, const char* Api) {
  SocketHold hold(self);
  int left = events.Failed ? events.Failed(Step, ErrorCode) : ErrorCode;
  if (left != 0) ThrowSocketError(left, Api);
}

int TCustomWinSocket::Impl::SendText(const std::string& Text) {
  if (!Open() || socket->state() != QAbstractSocket::ConnectedState || Text.empty()) return 0;
  // Unbuffered, Qt writes what the socket takes now and queues the rest for later, in order.
  qint64 written = socket->write(Text.data(), static_cast<qint64>(Text.size()));
  if (written < 0) {
    FailNow(TErrorEvent::eeSend, ErrorCodeOf(socket->error()), "send");
    return 0;
  }
  // flush writes what the socket takes now instead of waiting for the next write notification from
  // the event loop.
  socket->flush();
  return static_cast<int>(written);
}

std::string TCustomWinSocket::Impl::ReceiveText() {
  // Bytes that ReadyRead pulled ahead come first, in arrival order. pending is cleared after the
  // move because a moved-from string's contents are not guaranteed.
  std::string text = std::move(pending);
  pending.clear();
  if (!Open()) return text;
  // Only what is waiting, so that a close behind it stays for ReadyRead to classify.
  qint64 waiting = socket->bytesAvailable();
  if (waiting <= 0) return text;
  size_t old = text.size();
  text.resize(old + static_cast<size_t>(waiting));
  qint64 got = socket->read(text.data() + old, waiting);
  text.resize(old + static_cast<size_t>(std::max<qint64>(got, 0)));
  if (got < 0) FailNow(TErrorEvent::eeReceive, ErrorCodeOf(socket->error()), "recv");
  return text;
}

TCustomWinSocket::TCustomWinSocket(std::unique_ptr<Impl> AImpl) : d(std::move(AImpl)) {
  d->self = this;
}

TCustomWinSocket::~TCustomWinSocket() = default;

bool TCustomWinSocket::Connected() const {
  return d->Open() && d->socket->state() == QAbstractSocket::ConnectedState;
}

int TCustomWinSocket::SendText(const std::string& Text) {
  return d->SendText(Text);
}

std::string TCustomWinSocket::ReceiveText() {
  return d->ReceiveText();
}

std::string TCustomWinSocket::RemoteAddress() const {
  if (!d->Open()) return {};
  QHostAddress address = d->socket->peerAddress();
  bool isV4 = false;
  quint32 v4 = address.toIPv4Address(&isV4);  // also unwraps an IPv4-mapped IPv6 address
  if (isV4) address = QHostAddress(v4);
  return address.toString().toStdString();
}

// The callback runs from the event loop through the handler guard, and not at all once the
// connection's Impl is gone.
void TCustomWinSocket::LookupRemoteHost(std::function<void(const std::string&)> Callback) {
  std::weak_ptr<char> life = d->alive;
  std::string address = RemoteAddress();
  auto answer = [life, Callback](const std::string& Name) {
    InSlot in;
    if (life.expired() || !Callback) return;
    Dispatch([&] { Callback(Name); });
  };
  if (address.empty()) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [answer] { answer({}); }, Qt::QueuedConnection);
    return;
  }
  // A reverse lookup that finds no name gives the address back as the name.
  QHostInfo::lookupHost(QString::fromStdString(address), QCoreApplication::instance(),
                        [answer, address](const QHostInfo& Info) {
                          std::string name = Info.hostName().toStdString();
                          bool found = Info.error() == QHostInfo::NoError && !name.empty() &&
                                       name != address;
                          answer(found ? name : std::string());
                        });
}
