// Event-driven TCP socket components: a listener with its accepted connections, and a connector.
// Every event arrives on the UI thread, also during a modal run, inside the handler guard.
// Implemented in toolkit/net/: socket_server.cpp (TServerSocket, TServerWinSocket),
// socket_client.cpp (TClientSocket), socket_connection.cpp (TCustomWinSocket,
// SocketErrorMessage).
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/classes.h"
#include "toolkit/private_access.h"

// The kind of step that failed.
enum class TErrorEvent : uint8_t {
  eeGeneral,
  eeSend,
  eeReceive,
  eeConnect,
  eeDisconnect,
  eeAccept
};
enum class TServerType : uint8_t { stNonBlocking };
enum class TClientType : uint8_t { ctNonBlocking };

class TCustomWinSocket;
class TServerSocket;
class TClientSocket;

using TSocketNotifyEvent = std::function<void(TObject* Sender, TCustomWinSocket* Socket)>;
// The ErrorCode of a connect whose host name has no address: beyond every errno value.
inline constexpr int SocketHostNotFound = 0x10001;

// ErrorCode starts as the system error number (errno) of the failure, or SocketHostNotFound. Left
// non-zero by the handler, it makes the component raise ESocketError afterwards; the connection has
// been closed by then when a send or receive failed, or when the peer aborted.
using TSocketErrorEvent = std::function<void(TObject* Sender, TCustomWinSocket* Socket,
                                             TErrorEvent ErrorEvent, int& ErrorCode)>;

// The text of the socket error that a failed step raises, as the error box shows it.
std::string SocketErrorMessage(TErrorEvent ErrorEvent, int ErrorCode);

// One TCP connection: the client's, or one that the listener accepted.
class TCustomWinSocket : public TObject {
 public:
  ~TCustomWinSocket() override;

  bool Connected() const;
  // Sends the whole text; what cannot go now is queued and sent in order. On a connection that
  // is not established nothing is sent and nothing reported. A failed send is reported from the
  // event loop, like every other event, once the caller has returned: the error event, then the
  // close with its disconnect event, then the error box unless the error handler cleared
  // ErrorCode. Returns the number of bytes taken.
  int SendText(const std::string& Text);
  // Every byte that can be read now, possibly none.
  std::string ReceiveText();
  // Closes the connection from our end once what is queued has gone; its owner reports the close
  // with its disconnect event, as for a peer that closed.
  void Close();
  // The peer's address: an IPv4 one dotted, also when it reached a listener of both families; an
  // IPv6 one in its plain text form ("::1"). Empty when not connected.
  std::string RemoteAddress() const;
  // Asks for the peer's host name by a reverse lookup that does not block; the callback gets the
  // name, or an empty text when there is none. It is not called once the connection is freed.
  void LookupRemoteHost(std::function<void(const std::string& HostName)> Callback);

  // Whatever its user keeps with the connection; freed with it.
  std::any Data;

  // Made by the socket components alone.
  struct Impl;
  explicit TCustomWinSocket(std::unique_ptr<Impl> AImpl);

 private:
  friend struct tk::PrivateAccess;
  std::unique_ptr<Impl> d;
};

// The listener's view of its accepted connections, in the order of acceptance.
class TServerWinSocket : public TObject {
 public:
  explicit TServerWinSocket(TServerSocket& AServer) : FServer(AServer) {}
  int ActiveConnections() const;
  // Raises EListError ("List index out of bounds (N)") for an index that is not in the list.
  TCustomWinSocket* Connections(int Index) const;

 private:
  TServerSocket& FServer;
};

class TServerSocket : public TComponent {
 public:
  explicit TServerSocket(TComponent* AOwner);
  // Closes the listener and its connections without calling any handler.
  ~TServerSocket() override;

  bool Active() const;
  // True binds Port on all addresses of both families, IPv4 and IPv6, and listens (queue of 5); a
  // failure raises ESocketError at once. False closes and frees every accepted connection without
  // OnClientDisconnect.
  void SetActive(bool Value);
  int32_t Port() const;
  // The low 16 bits are the TCP port. A different value while active raises ESocketError.
  void SetPort(int32_t Value);
  // Listens on 127.0.0.1 alone, for peers that come through a program of this computer (an onion
  // service's tor); off at start. A different value while active raises ESocketError.
  bool LoopbackOnly() const;
  void SetLoopbackOnly(bool Value);
  TServerType ServerType = TServerType::stNonBlocking;

  TServerWinSocket* Socket() { return &FSocket; }

  TSocketNotifyEvent OnClientConnect;  // before OnAccept, the connection already listed
  TSocketNotifyEvent OnAccept;
  TSocketNotifyEvent OnClientRead;
  TSocketNotifyEvent OnClientDisconnect;
  // A failed step of an accepted connection (the peer aborted, a send failed): this event, then
  // the connection closes with OnClientDisconnect, then ESocketError in the error box unless the
  // handler cleared ErrorCode. Unset, the error box shows the error after the disconnect.
  TSocketErrorEvent OnClientError;

  struct Impl;

 private:
  friend struct tk::PrivateAccess;
  std::unique_ptr<Impl> d;
  TServerWinSocket FSocket{*this};
};

class TClientSocket : public TComponent {
 public:
  explicit TClientSocket(TComponent* AOwner);
  // Closes the connection without calling any handler.
  ~TClientSocket() override;

  // True once the connection is established, until it closes.
  bool Active() const;
  // True starts connecting and replaces a start that is pending; no host raises ESocketError at
  // once. Host is an IPv4 address, an IPv6 one with or without brackets ("::1", "[::1]"), or a
  // name, looked up without waiting. Its addresses are tried in the resolver's order: the next
  // one when an attempt fails or after 250 ms without an answer, and the first to connect is
  // the connection. False closes the connection or cancels the pending start.
  void SetActive(bool Value);
  const std::string& Host() const;
  void SetHost(const std::string& Value);  // a different value while active raises ESocketError
  int32_t Port() const;
  void SetPort(int32_t Value);  // low 16 bits; a different value while active raises ESocketError
  // Connects through the SOCKS5 proxy at 127.0.0.1:Port (Tor's SOCKS port), which is handed the
  // host name as typed and resolves it itself: no name is looked up on this computer. Port 0
  // connects directly. A different value while active raises ESocketError.
  int32_t ProxyPort() const;
  void SetProxyPort(int32_t Value);
  TClientType ClientType = TClientType::ctNonBlocking;

  // The client connection; sends nothing while it is not established.
  TCustomWinSocket* Socket();

  TSocketNotifyEvent OnConnect;
  TSocketNotifyEvent OnDisconnect;  // after a close, also one that SetActive(false) asked for
  TSocketNotifyEvent OnRead;
  // eeConnect: every address failed (ErrorCode is the last failure's), or the name has none; no
  // OnConnect and no OnDisconnect follow. eeDisconnect: the peer aborted; eeSend: a send failed.
  // Both then close the connection with OnDisconnect.
  TSocketErrorEvent OnError;

  struct Impl;

 private:
  friend struct tk::PrivateAccess;
  std::unique_ptr<Impl> d;
};
