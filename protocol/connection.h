// One connection between two peers, as the protocol sees it: fed the bytes that arrived and the
// user's lines, it says what to show and what to send. It does no I/O and reads no global: the
// window drives it from its socket handlers and passes the password in with every step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBlowfish;

namespace proto {

// Which end of the connection we are: the side that connected, or the one that listened.
enum class TSide : uint8_t { Connector, Listener };

// The kinds of channel that a connection can carry.
enum class TChannelKind : uint8_t { Undecided, OldWire };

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

  void Message(std::string Text) { Lines.push_back({TShown::TKind::Message, std::move(Text)}); }
  void Note(std::string Text) { Lines.push_back({TShown::TKind::Note, std::move(Text)}); }
};

// One kind of channel on one connection.
class TChannel {
 public:
  virtual ~TChannel() = default;
  virtual TChannelKind Kind() const = 0;
  // Bytes that arrived.
  virtual void Receive(const std::string& Bytes, const std::string& Key, TStep& Step) = 0;
  // A line of ours (a chat line or a join announcement) to seal and send.
  virtual void Send(const std::string& Plain, const std::string& Key, TStep& Step) = 0;
  // The transport ended: what still waits, as far as it can be read.
  virtual void Ended(TStep& Step) = 0;
};

class TConnection {
 public:
  // blow is the window's cipher component, in ECB and smEncode; the connection keys it for each
  // message and wipes it after.
  TConnection(TSide Side, TBlowfish& blow);
  ~TConnection();
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  // The connection was established: announce ourselves as Nick.
  TStep Open(const std::string& Key, const std::string& Nick);
  // Bytes that one read brought.
  TStep Receive(const std::string& Bytes, const std::string& Key);
  // A line that the user typed, already built as the chat line to send.
  TStep SendLine(const std::string& Plain, const std::string& Key);
  // The transport closed.
  TStep Ended();

  TSide Side() const { return FSide; }
  TChannelKind Kind() const;

 private:
  const TSide FSide;
  TBlowfish& FBlow;
  std::unique_ptr<TChannel> FChannel;
};

}  // namespace proto
