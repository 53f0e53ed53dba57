// The listener's side of the chat: which of its connections the conversation is with, how many
// may be open at once, and what the transcript says of the others. It needs the listener's list
// of connections and nothing of the window.
#pragma once

#include <string>

class TCustomWinSocket;
class TServerSocket;

class TConversation {
 public:
  // The listener keeps at most this many connections open at once; each may hold a few MiB of
  // a message that waits.
  static constexpr int MaxConnections = 16;
  static constexpr const char* TooManyConnections = "more than 16 connections at once; closed.";

  explicit TConversation(TServerSocket& Listener) : FListener(Listener) {}

  // The listener made a connection (already in its list). Only the connections accepted before
  // this one count: those accepted with it in one batch are announced after it, and refused then
  // if need be. Counting them too refused the first peers of a batch in their place. Returns the
  // note for one too many, which the window shows before it closes the connection, or nothing.
  std::string Admit(TCustomWinSocket* Socket) const;
  // The connection was accepted: the first while there is none becomes the conversation's peer.
  // Returns the note for one that comes while the conversation goes on, or nothing.
  std::string Accepted(TCustomWinSocket* Socket);

  // The connection that lines go to, or nullptr: also once the listener has freed it without a
  // word (a listener closed with its connections tells nobody), which is why it is looked up.
  TCustomWinSocket* Peer() const;
  bool IsPeer(const TCustomWinSocket* Socket) const { return Socket && Socket == Peer(); }

  // What the leaving of a connection means.
  enum class TLeft {
    Other,       // one that was not spoken to: the conversation goes on as it was
    NextPeer,    // the peer left, and the oldest still open is spoken to now
    NoneProved,  // the peer proved nothing: the listener goes on waiting
    Over,        // the peer of the conversation left, and nobody is left: it is over
  };
  // The connection has left the listener's list. TookPart: it had proved the password.
  TLeft Left(TCustomWinSocket* Socket, bool TookPart);

  // The note in place of "the other side left" for a connection other than the peer.
  static std::string OtherLeftNote(const std::string& Address);
  // The line that marks a conversation beginning after another.
  static std::string BeginsNote(const std::string& Address);

  // The listener closed: no conversation, no peer.
  void Ended() { FPeer = nullptr; }

 private:
  int PositionOf(const TCustomWinSocket* Socket) const;

  TServerSocket& FListener;
  TCustomWinSocket* FPeer = nullptr;
};
