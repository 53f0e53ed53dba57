/*
 * Keeps the conversation's peer as a pointer but checks it against the listener's live list of
 * connections on each use, so a connection the listener freed reads as no peer. Admit, Accepted
 * and Left decide by a connection's place in that list, and each note they return begins with
 * "***".
 */
#include "chat/conversation.h"

#include "toolkit/scktcomp.h"

// Returns the connection count when Socket is not in the list: with 3 open, a freed socket gives
// 3, which Peer reads as gone.
int TConversation::PositionOf(const TCustomWinSocket* Socket) const {
  TServerWinSocket* listener = FListener.Socket();
  int position = 0;
  while (position < listener->ActiveConnections() && listener->Connections(position) != Socket)
    ++position;
  return position;
}

std::string TConversation::Admit(TCustomWinSocket* Socket) const {
  // Positions 0 to 15 pass, and the 17th connection, at position 16, gets the note.
  if (PositionOf(Socket) < MaxConnections) return {};
  return "*** " + Socket->RemoteAddress() + ": " + TooManyConnections;
}

TCustomWinSocket* TConversation::Peer() const {
  return FPeer && PositionOf(FPeer) < FListener.Socket()->ActiveConnections() ? FPeer : nullptr;
}

std::string TConversation::Accepted(TCustomWinSocket* Socket) {
  if (!Peer()) {
    FPeer = Socket;
    return {};
  }
  // Lines still go to the peer, and so does the status.
  return "*** " + Socket->RemoteAddress() + " connected as well; lines still go to " +
         FPeer->RemoteAddress() + ".";
}

TConversation::TLeft TConversation::Left(TCustomWinSocket* Socket, bool TookPart) {
  if (Socket != FPeer) return TLeft::Other;
  TServerWinSocket* listener = FListener.Socket();
  FPeer = listener->ActiveConnections() > 0 ? listener->Connections(0) : nullptr;
  if (FPeer) return TLeft::NextPeer;
  return TookPart ? TLeft::Over : TLeft::NoneProved;
}

std::string TConversation::OtherLeftNote(const std::string& Address) {
  return "*** " + Address + " left.";
}

std::string TConversation::BeginsNote(const std::string& Address) {
  return "*** " + Address + " connected.";
}
