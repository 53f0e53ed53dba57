// TCustomWinSocket (toolkit/scktcomp.h), one connection on a QTcpSocket, and SocketErrorMessage.
#include "toolkit/net/socket_connection.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QMetaObject>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <system_error>

#include "base/sysutils.h"
#include "toolkit/guard.h"

namespace tk::sockets {
namespace {

int slotDepth = 0;
constexpr qint64 ReadChunk = 8 * 1024;

// The TCP state of the socket behind a descriptor, or -1 when it cannot be had.
int TcpState(int Descriptor) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (Descriptor < 0 || ::getsockopt(Descriptor, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
    return -1;
  return info.tcpi_state;
}

}  // namespace

int ErrorCodeOf(QAbstractSocket::SocketError Error) {
  switch (Error) {
    case QAbstractSocket::ConnectionRefusedError:
      return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError:
      return ECONNRESET;
    case QAbstractSocket::HostNotFoundError:
      return SocketHostNotFound;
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

std::string SocketErrorText(int ErrorCode, const char* Api) {
  const std::string reason = ErrorCode == SocketHostNotFound
                                 ? std::string("Host name not known")
                                 : std::generic_category().message(ErrorCode);
  return "Socket error: " + reason + " (" + std::to_string(ErrorCode) + ") in " + Api;
}

void ThrowSocketError(int ErrorCode, const char* Api) {
  throw ESocketError(SocketErrorText(ErrorCode, Api), ErrorCode);
}

void ShowSocketError(int ErrorCode, const char* Api) {
  tk::ShowException(
      std::make_exception_ptr(ESocketError(SocketErrorText(ErrorCode, Api), ErrorCode)));
}

InSlot::InSlot() {
  ++slotDepth;
}
InSlot::~InSlot() {
  --slotDepth;
}

void DisposeQtObject(QObject* Object) {
  if (slotDepth > 0 && QCoreApplication::instance())
    Object->deleteLater();
  else
    delete Object;
}

quint16 TcpPort(int32_t Port) {
  return static_cast<quint16>(static_cast<uint32_t>(Port) & 0xFFFF);
}

void LimitReads(QTcpSocket* Socket) {
  // One read event takes at most 8 KiB, so that a peer that floods us cannot hold the
  // event loop; the rest waits in the system's buffer and comes with the next events.
  Socket->setReadBufferSize(ReadChunk);
}

SocketHold::SocketHold(TCustomWinSocket* Socket) : FSocket(Socket) {
  ++tk::Private(FSocket).holds;
}

SocketHold::~SocketHold() {
  auto& d = tk::Private(FSocket);
  if (--d.holds == 0 && d.doomed) delete FSocket;
}

void FreeSocket(TCustomWinSocket* Socket) {
  auto& d = tk::Private(Socket);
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

void TCustomWinSocket::Impl::Attach(QTcpSocket* Socket) {
  socket = Socket;
  LimitReads(socket);
  descriptor = ::fcntl(static_cast<int>(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
  // Each send is a line that a person is waiting for.
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  // Queued, so that handlers never run inside Qt's own socket code; events that were already
  // on their way when the socket was let go are dropped here.
  const auto life = lifetime.Observe();
  auto current = [this, life, Socket] { return !life.Ended() && socket == Socket; };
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
        if (current()) Lost(Error);
      },
      Qt::QueuedConnection);
  QObject::connect(
      Socket, &QTcpSocket::disconnected, Socket,
      [this, current] {
        InSlot in;
        if (current()) Lost(QAbstractSocket::RemoteHostClosedError);
      },
      Qt::QueuedConnection);
}

void TCustomWinSocket::Impl::CatchUp() {
  const auto life = lifetime.Observe();
  QTcpSocket* s = socket;
  QMetaObject::invokeMethod(
      s,
      [this, life, s] {
        InSlot in;
        if (life.Ended() || socket != s) return;
        if (s->state() != QAbstractSocket::ConnectedState)
          Lost(QAbstractSocket::RemoteHostClosedError);
        else
          ReadyRead();
      },
      Qt::QueuedConnection);
}

void TCustomWinSocket::Impl::Release(bool Graceful) {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
  QTcpSocket* s = socket;
  socket = nullptr;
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

void TCustomWinSocket::Impl::ReadyRead() {
  if (!Open() || socket->bytesAvailable() <= 0) return;
  SocketHold hold(self);
  if (events.Readable) events.Readable();
}

void TCustomWinSocket::Impl::Lost(QAbstractSocket::SocketError Error) {
  SocketHold hold(self);
  QTcpSocket* s = socket;
  // What arrived before the close is delivered before it.
  if (s->bytesAvailable() > 0 && events.Readable) {
    events.Readable();
    if (socket != s) return;
  }
  if (sendFailure != 0) return SendFailed();
  if (Error == QAbstractSocket::RemoteHostClosedError) {
    // Qt closed its descriptor; ours still shows whether a FIN or a reset ended the connection.
    if (TcpState(descriptor) != TCP_CLOSE) {
      if (events.PeerClosed) events.PeerClosed();
      return;
    }
    int left = events.Failed ? events.Failed(TErrorEvent::eeDisconnect, ECONNRESET) : ECONNRESET;
    if (left != 0) ShowSocketError(left, "recv");
    return;
  }
  int code = ErrorCodeOf(Error);
  int left = events.Failed ? events.Failed(TErrorEvent::eeGeneral, code) : code;
  if (left != 0) ShowSocketError(left, "recv");
}

int TCustomWinSocket::Impl::SendText(const std::string& Text) {
  if (!Open() || socket->state() != QAbstractSocket::ConnectedState || Text.empty()) return 0;
  // Qt's write buffer keeps what the socket cannot take now and sends it later, in order.
  qint64 written = socket->write(Text.data(), static_cast<qint64>(Text.size()));
  if (written >= 0) {
    socket->flush();
    if (socket->state() == QAbstractSocket::ConnectedState) return static_cast<int>(written);
  }
  // The send failed, and Qt has closed the socket. The failure is reported from the event loop,
  // as every other event of the connection, so that the handler that sent runs to its end
  // before any other handler runs: the error event, the close with its disconnect event, and the
  // error box unless the handler cleared the code. Qt's own report of it comes first, and is
  // taken as this one.
  if (sendFailure == 0) {
    sendFailure = ErrorCodeOf(socket->error());
    const auto life = lifetime.Observe();
    QTcpSocket* s = socket;
    QMetaObject::invokeMethod(
        s,
        [this, life, s] {
          InSlot in;
          if (!life.Ended() && socket == s) SendFailed();
        },
        Qt::QueuedConnection);
  }
  return 0;
}

void TCustomWinSocket::Impl::SendFailed() {
  SocketHold hold(self);
  const int code = sendFailure;
  int left = events.Failed ? events.Failed(TErrorEvent::eeSend, code) : code;
  if (left != 0) ShowSocketError(left, "send");
}

std::string TCustomWinSocket::Impl::ReceiveText() {
  if (!socket) return {};
  return socket->readAll().toStdString();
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

void TCustomWinSocket::Close() {
  if (d->events.PeerClosed) d->events.PeerClosed();
}

std::string SocketErrorMessage(TErrorEvent ErrorEvent, int ErrorCode) {
  switch (ErrorEvent) {
    case TErrorEvent::eeSend:
      return SocketErrorText(ErrorCode, "send");
    case TErrorEvent::eeConnect:
      return SocketErrorText(ErrorCode, "connect");
    default:
      return SocketErrorText(ErrorCode, "recv");
  }
}

std::string TCustomWinSocket::RemoteAddress() const {
  if (!d->Open()) return {};
  QHostAddress address = d->socket->peerAddress();
  bool isV4 = false;
  quint32 v4 = address.toIPv4Address(&isV4);  // also unwraps an IPv4-mapped IPv6 address
  if (isV4) address = QHostAddress(v4);
  return address.toString().toStdString();
}

void TCustomWinSocket::LookupRemoteHost(std::function<void(const std::string&)> Callback) {
  const auto life = d->lifetime.Observe();
  std::string address = RemoteAddress();
  auto answer = [life, Callback](const std::string& Name) {
    InSlot in;
    if (life.Ended() || !Callback) return;
    tk::Guarded([&] { Callback(Name); });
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
