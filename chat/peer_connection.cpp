#include "chat/peer_connection.h"

#include <any>
#include <memory>

#include "toolkit/scktcomp.h"

namespace {

// std::any holds only what can be copied; the connection is shared, never copied.
using TConnectionHandle = std::shared_ptr<proto::TConnection>;

}  // namespace

proto::TConnection& NewConnectionOn(TCustomWinSocket* Socket, proto::TSide Side, TBlowfish& blow) {
  auto connection = std::make_shared<proto::TConnection>(Side, blow);
  Socket->Data = connection;
  return *connection;
}

proto::TConnection* ConnectionOn(TCustomWinSocket* Socket) {
  auto* handle = std::any_cast<TConnectionHandle>(&Socket->Data);
  return handle ? handle->get() : nullptr;
}

void DropConnectionOn(TCustomWinSocket* Socket) {
  Socket->Data.reset();
}
