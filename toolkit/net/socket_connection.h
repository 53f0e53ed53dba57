// Private to the socket components: one connection on a Qt socket, and the helpers that the
// listener and the connector share; inside the toolkit and its tests only.
#pragma once

#include <QAbstractSocket>
#include <QPointer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <string>

#include "toolkit/core/lifetime.h"
#include "toolkit/core/private.h"
#include "toolkit/scktcomp.h"

namespace tk::sockets {

// The system error code that stands for a failure Qt reports only by its kind.
int ErrorCodeOf(QAbstractSocket::SocketError Error);
// The text of the socket error raised for a failed step, e.g. on API "connect".
std::string SocketErrorText(int ErrorCode, const char* Api);
[[noreturn]] void ThrowSocketError(int ErrorCode, const char* Api);
// Shows the socket error in the error box, as if a handler had raised it.
void ShowSocketError(int ErrorCode, const char* Api);
// The TCP port of a component's Port: its low 16 bits.
quint16 TcpPort(int32_t Port);

// Counts the code of ours running inside Qt's event delivery: a Qt object may only be deleted
// at once when none of it is on the stack, otherwise it goes with deleteLater.
class InSlot {
 public:
  InSlot();
  ~InSlot();
  InSlot(const InSlot&) = delete;
  InSlot& operator=(const InSlot&) = delete;
};
void DisposeQtObject(QObject* Object);

// Bounds what one read event takes from a socket.
void LimitReads(QTcpSocket* Socket);

// Keeps a connection alive while handlers run with it; a free asked for meanwhile happens when
// the last hold ends, so the connection stays valid until every handler has returned.
class SocketHold {
 public:
  explicit SocketHold(TCustomWinSocket* Socket);
  ~SocketHold();
  SocketHold(const SocketHold&) = delete;
  SocketHold& operator=(const SocketHold&) = delete;

 private:
  TCustomWinSocket* FSocket;
};
// Frees the connection now, or when its last hold ends.
void FreeSocket(TCustomWinSocket* Socket);

}  // namespace tk::sockets

// One TCP connection on a QTcpSocket. Qt reports an abort by the peer just like an orderly close,
// so the connection keeps a duplicate of the descriptor: the socket then outlives Qt's close,
// and its TCP state tells the two apart.
struct TCustomWinSocket::Impl {
  // What the connection reports to the component that owns it. Each may close or free it.
  struct Events {
    std::function<void()> Readable;    // data waiting
    std::function<void()> PeerClosed;  // the peer closed its end; nothing was lost
    // A step failed: the owner runs its error event, closes the connection with its disconnect
    // event and returns the ErrorCode that the handler left.
    std::function<int(TErrorEvent Step, int ErrorCode)> Failed;
  };

  ~Impl();

  // Takes over a connected socket; from here the connection sends and reads.
  void Attach(QTcpSocket* Socket);
  // For a socket that connected a while before it was attached: reports, from the event loop,
  // what it did meanwhile (data that came, a close) and its events did not tell.
  void CatchUp();
  // Lets go of the socket: closes it (after what is queued has gone, when Graceful) and drops
  // every event that is still on its way. The connection then sends and reads nothing.
  void Release(bool Graceful);
  bool Open() const { return socket != nullptr; }

  void ReadyRead();
  // Qt has closed the socket, or is about to: the peer closed, aborted, or a step failed.
  void Lost(QAbstractSocket::SocketError Error);
  int SendText(const std::string& Text);
  // Reports the send that failed (sendFailure), as the event loop delivers it.
  void SendFailed();
  std::string ReceiveText();

  TCustomWinSocket* self = nullptr;
  Events events;
  QTcpSocket* socket = nullptr;
  int descriptor = -1;  // our duplicate of the socket's descriptor
  int holds = 0;
  bool doomed = false;
  int sendFailure = 0;  // the code of a send that failed, until it is reported
  tk::Lifetime lifetime;
};
