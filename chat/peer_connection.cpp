/*
 * Keeps each socket's protocol connection, with the peer address read when it was made, in the
 * socket's Data slot behind a shared pointer. NewConnectionOn fills the slot, ConnectionOn and
 * PeerAddressOn read it, and DropConnectionOn empties it. An empty slot, or a slot holding any
 * other type, counts as no connection.
 */
#include "chat/peer_connection.h"

#include <any>
#include <memory>
#include <utility>

#include "toolkit/scktcomp.h"

namespace {

struct TPeer {
  TPeer(proto::TSide Side, TBlowfish& blow, std::string AAddress)
      : Connection(Side, blow), Address(std::move(AAddress)) {}
  proto::TConnection Connection;
  std::string Address;
};

// std::any holds only what can be copied; the peer is shared, never copied.
using TPeerHandle = std::shared_ptr<TPeer>;

TPeer* PeerOn(TCustomWinSocket* Socket) {
  auto* handle = std::any_cast<TPeerHandle>(&Socket->Data);
  return handle ? handle->get() : nullptr;
}

}  // namespace

proto::TConnection& NewConnectionOn(TCustomWinSocket* Socket, proto::TSide Side, TBlowfish& blow) {
  auto peer = std::make_shared<TPeer>(Side, blow, Socket->RemoteAddress());
  Socket->Data = peer;
  return peer->Connection;
}

proto::TConnection* ConnectionOn(TCustomWinSocket* Socket) {
  TPeer* peer = PeerOn(Socket);
  return peer ? &peer->Connection : nullptr;
}

std::string PeerAddressOn(TCustomWinSocket* Socket) {
  TPeer* peer = PeerOn(Socket);
  // With no peer stored, this falls back to the socket's current remote address.
  return peer ? peer->Address : Socket->RemoteAddress();
}

void DropConnectionOn(TCustomWinSocket* Socket) {
  Socket->Data.reset();
}
