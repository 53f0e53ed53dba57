#include "protocol/connection.h"
#include "protocol/old_wire.h"

#include "protocol/old_wire_channel.h"

namespace proto {

TConnection::TConnection(TSide Side, TBlowfish& blow)
    : FSide(Side), FBlow(blow), FChannel(std::make_unique<TOldWireChannel>(blow)) {}

TConnection::~TConnection() = default;

TChannelKind TConnection::Kind() const {
  return FChannel ? FChannel->Kind() : TChannelKind::Undecided;
}

TStep TConnection::Open(const std::string& Key, const std::string& Nick) {
  TStep step;
  FChannel->Send(JoinAnnouncement(Nick), Key, step);
  return step;
}

TStep TConnection::Receive(const std::string& Bytes, const std::string& Key) {
  TStep step;
  FChannel->Receive(Bytes, Key, step);
  return step;
}

TStep TConnection::SendLine(const std::string& Plain, const std::string& Key) {
  TStep step;
  FChannel->Send(Plain, Key, step);
  return step;
}

TStep TConnection::Ended() {
  TStep step;
  FChannel->Ended(step);
  return step;
}

}  // namespace proto
