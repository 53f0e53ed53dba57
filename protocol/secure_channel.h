// The secure channel as a channel of a connection: the session's handshake, then its frames.
#pragma once

#include <string>
#include <string_view>

#include "protocol/connection.h"
#include "protocol/secure_session.h"

namespace proto {

class TSecureChannel : public TChannel {
 public:
  TSecureChannel(TSecureRole Role, std::string_view Password) : FSession(Role, Password) {}

  TChannelKind Kind() const override { return TChannelKind::Secure; }
  // Frames that open are shown; what the handshake answers is sent. Established tells whether
  // the handshake completed in this call.
  void Receive(const std::string& Bytes, const std::string& Key, TStep& Step) override;
  void Send(const std::string& Plain, const std::string& Key, TStep& Step) override;
  void Leave(TStep& Step) override;
  void Ended(TStep& Step) override;

  std::string Hello() { return FSession.Hello(); }
  const TSecureSession& Session() const { return FSession; }
  bool Established() const { return FEstablished; }
  bool AnsweredHello() const { return FAnswered; }

 private:
  TSecureSession FSession;
  TSecureSession::TOutput FOut;  // kept from read to read, so that its buffers are reused
  bool FEstablished = false;
  bool FAnswered = false;  // the responder sent MSG2: its connector can test a guess offline
};

}  // namespace proto
