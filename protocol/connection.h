// One connection between two peers, as the protocol sees it: fed the bytes that arrived, the
// user's lines and the time, it says what to show and what to send. It does no I/O, keeps no
// clock and reads no global: the window drives it from its socket handlers and its timer, and
// passes the password in with every step.
//
// On a new connection the first byte that arrives decides the channel for good: a zero byte
// begins the secure channel's handshake, a character of the cipher-text alphabet the old wire.
// Nothing sealed under the password goes out on the old wire before the other side has sent an
// old message that opens, so a stranger who connects and waits receives nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/handshake_gate.h"

class TBlowfish;

namespace proto {

using TTime = std::chrono::steady_clock::time_point;

// Which end of the connection we are: the side that connected, or the one that listened.
enum class TSide : uint8_t { Connector, Listener };

// The kinds of channel that a connection can carry; Undecided until the first byte has come.
enum class TChannelKind : uint8_t { Undecided, OldWire, Secure };

struct TConnectionSettings {
  // Refuse old peers: only the secure channel is spoken.
  bool SecureOnly = false;
};

// One transcript line: a message of the peer's, or a note of ours.
struct TShown {
  enum class TKind : uint8_t { Message, Note };
  TKind Kind;
  std::string Text;
  bool operator==(const TShown&) const = default;
};

// What one step gives the window to do, in this order: show the lines, send the bytes (in one
// send), then close the connection if asked.
struct TStep {
  std::vector<TShown> Lines;
  std::string Send;
  bool Close = false;
  // Set in the step that chose the channel.
  std::optional<TChannelKind> Chosen;

  void Message(std::string Text) { Lines.push_back({TShown::TKind::Message, std::move(Text)}); }
  void Note(std::string Text) { Lines.push_back({TShown::TKind::Note, std::move(Text)}); }
};

// One kind of channel on one connection, once chosen.
class TChannel {
 public:
  virtual ~TChannel() = default;
  virtual TChannelKind Kind() const = 0;
  // Bytes that arrived.
  virtual void Receive(const std::string& Bytes, const std::string& Key, TStep& Step) = 0;
  // A line of ours (a chat line or a join announcement) to seal and send.
  virtual void Send(const std::string& Plain, const std::string& Key, TStep& Step) = 0;
  // Leaving on purpose: what to send before the close.
  virtual void Leave(TStep& Step) = 0;
  // The transport ended: what still waits, as far as it can be read, and how it ended.
  virtual void Ended(TStep& Step) = 0;
};

class TConnection {
 public:
  // blow is the window's cipher component, in ECB and smEncode; the old wire keys it for each
  // message and wipes it after. PeerName names the other side in notes. A listener's connections
  // share the listener's Gate, which must outlive them.
  TConnection(TSide Side, TBlowfish& blow, std::string PeerName, TConnectionSettings Settings = {},
              THandshakeGate* Gate = nullptr);
  ~TConnection();
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  // The connection was established; we are Nick.
  TStep Open(const std::string& Key, const std::string& Nick, TTime Now);
  // Bytes that one read brought.
  TStep Receive(const std::string& Bytes, const std::string& Key, TTime Now);
  // A line that the user typed, already built as the chat line to send. Before the channel is
  // chosen it waits, and goes once it is.
  TStep SendLine(const std::string& Plain, const std::string& Key, TTime Now);
  // The time given by Deadline has come.
  TStep Tick(const std::string& Key, TTime Now);
  // Leaving on purpose (Disconnect, closing the window): the clean close, to send first.
  TStep Leave();
  // The transport closed.
  TStep Ended(TTime Now);

  // When Tick wants to run next, if at all.
  std::optional<TTime> Deadline() const;
  TSide Side() const { return FSide; }
  TChannelKind Kind() const;

  // How long each wait is.
  static constexpr std::chrono::seconds OldListenerWait{1};
  static constexpr std::chrono::seconds HandshakeLimit{30};

 private:
  // Closed: not open yet, or over. Waiting: no byte has come. Holding: the listener keeps the
  // connector's first bytes until the gate lets it answer. Proving: the channel is known, but
  // the handshake or the first old message is not done yet.
  enum class TPhase : uint8_t { Closed, Waiting, Holding, Proving, Chosen };

  void Decide(const std::string& Bytes, const std::string& Key, TTime Now, TStep& Step);
  void Hold(const std::string& Bytes, const std::string& Key, TTime Now, TStep& Step);
  void Answer(const std::string& Key, TTime Now, TStep& Step);
  void FeedOld(const std::string& Bytes, const std::string& Key, TTime Now, TStep& Step);
  void FeedSecure(const std::string& Bytes, const std::string& Key, TTime Now, TStep& Step);
  void SendHello(const std::string& Key, TStep& Step);
  void Choose(const std::string& Key, TStep& Step);
  // Ends the listener's turn at the gate; a failure is noted with the wait that it brings.
  void EndTurn(bool Proved, TTime Now, TStep& Step);
  void Fail(std::string_view Note, TStep& Step);
  std::string Named(std::string_view Tail) const { return "*** " + FPeerName + std::string(Tail); }

  const TSide FSide;
  TBlowfish& FBlow;
  const std::string FPeerName;
  const TConnectionSettings FSettings;
  THandshakeGate* const FGate;

  TPhase FPhase = TPhase::Closed;
  TTime FOpened{};
  std::string FNick;
  std::string FHeld;               // the connector's MSG1, until the gate lets it be answered
  std::vector<TShown> FHeldLines;  // an old connector's first lines, likewise
  bool FOldProved = false;         // its first message opened as a message
  bool FReceivedAny = false;
  std::vector<std::string> FQueued;  // our lines typed before the channel was chosen
  std::optional<TTime> FAskAgain;    // when to ask the gate again, while Holding
  THandshakeGate::TTurn FTurn;
  std::unique_ptr<TChannel> FChannel;
  class TSecureChannel* FSecure = nullptr;  // FChannel, when it is the secure one
};

}  // namespace proto
