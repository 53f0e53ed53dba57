// The protocol's connection object kept with each of the toolkit's connections, so that what
// waits on one connection goes with it.
#pragma once

#include <string>

#include "protocol/connection.h"

class TBlowfish;
class TCustomWinSocket;

// A fresh protocol connection on Socket, replacing any earlier one: the client's socket serves
// one connection after another, and nothing may pass on from one to the next.
proto::TConnection& NewConnectionOn(TCustomWinSocket* Socket, proto::TSide Side, TBlowfish& blow);
// The protocol connection on Socket, or nullptr when none was made.
proto::TConnection* ConnectionOn(TCustomWinSocket* Socket);
// The peer's address as it was when the connection was made, also once the connection is gone.
std::string PeerAddressOn(TCustomWinSocket* Socket);
// Drops the protocol connection on Socket.
void DropConnectionOn(TCustomWinSocket* Socket);
