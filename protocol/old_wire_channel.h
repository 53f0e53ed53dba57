// The old wire as a channel: each line sealed on its own under the password, what arrives cut
// into messages by the reader.
#pragma once

#include "protocol/connection.h"
#include "protocol/message_reader.h"

namespace proto {

class TOldWireChannel : public TChannel {
 public:
  explicit TOldWireChannel(TBlowfish& blow) : FBlow(blow) {}

  TChannelKind Kind() const override { return TChannelKind::OldWire; }
  void Receive(const std::string& Bytes, const std::string& Key, TStep& Step) override;
  void Send(const std::string& Plain, const std::string& Key, TStep& Step) override;
  void Leave(TStep& /*Step*/) override {}  // the old wire has no farewell
  void Ended(TStep& Step) override;
  // Characters that wait for the rest of their message.
  std::size_t Waiting() const { return FReader.Waiting(); }

 private:
  TBlowfish& FBlow;
  TMessageReader FReader;
};

}  // namespace proto
