// The per-connection object driven as the window drives it, in any order the input chooses:
// bytes in arbitrary pieces, typed lines, leaving, the end of the transport, and a clock moved
// forward by the input. Either one connection alone, in either role, against raw bytes and a
// peer that speaks genuinely (the secure session of the other role, or an old peer's sealed
// lines) whose bytes the input may change; or two connections wired to each other with the same
// password, which must both end secure with one check code and carry every line whole, in order.
// After every step: nothing passes for a message that does not begin as one, nothing is sent
// after a close, the channel is chosen once, a listener sends nothing before the connector has
// proved itself, and a tick leaves no deadline in the past.
//
// Input: byte 0 chooses the mode (bit 0: two connections). One connection: bit 1 listener,
// bit 2 secure peers only, bits 3-4 the peer (0 none, 1 secure, 2 old, 3 secure under another
// password), bit 5 no password, bit 6 the password may change between steps (to another where op
// bit 6 is set), bit 7 another connector holds the listener's gate. Two connections: bit 2 the
// connector's secure peers only, bit 3 the listener's, bit 4 other passwords. Then ops, each a byte
// (bits 0-2 the op) and its arguments: a length byte per piece or text (1 + byte per piece), a byte
// per time step.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cipher/Blowfish.h"
#include "fuzz/fuzz_input.h"
#include "protocol/connection.h"
#include "protocol/old_wire.h"
#include "protocol/secure_session.h"
#include "protocol/texts.h"

using namespace proto;
using namespace std::chrono_literals;

namespace {

const std::string Password = "harbor lights";
const std::string Other = std::string(ForeignPassword);
constexpr int MaxOps = 256;
const TTime Start = TTime{} + 1000s;

// A clock step: up to 12.7 s, or ten times that with bit 7.
std::chrono::milliseconds TimeStep(uint8_t Byte) {
  const std::chrono::milliseconds step = (Byte & 0x7f) * 100ms;
  return Byte & 0x80 ? step * 10 : step;
}

// One connection and what it has given so far, checked after every step.
struct TWatched {
  TConnection C;
  bool Closed = false;  // a step said close, or the transport ended
  bool Chosen = false;
  bool Proved = false;   // a listener's connector has shown that it knows the password
  bool KeyStays = true;  // the proof holds only for the password it was made with
  std::string Received;
  std::vector<TShown> Shown;

  TWatched(TSide Side, TBlowfish& Blow, TConnectionSettings Settings, THandshakeGate* Gate)
      : C(Side, Blow, "10.0.0.9", Settings, Gate) {}

  TStep Check(TStep Step, std::optional<TTime> Ticked = std::nullopt) {
    Require(!Closed || Step.Send.empty(), "nothing is sent after a close");
    for (const TShown& line : Step.Lines) {
      Require(line.Kind != TShown::TKind::Message || BeginsAsMessage(line.Text),
              "a message begins as a message does");
      if (line.Kind == TShown::TKind::Message) Proved = true;
      Shown.push_back(line);
    }
    if (Step.Chosen) {
      Require(!Chosen, "the channel is chosen once");
      Chosen = true;
      Require(Step.Close || C.Kind() == *Step.Chosen, "the channel is the one chosen");
    }
    // A genuine MSG1 is all a listener answers on the secure channel; on the old wire it
    // answers only once a message of the connector's has opened.
    if (C.Side() == TSide::Listener && KeyStays && !Step.Send.empty())
      Require(Proved || (Received.size() >= TSecureSession::Msg1Bytes && Received[0] == '\0'),
              "a listener sends nothing before the connector proves itself");
    if (Ticked) {
      const auto due = C.Deadline();
      Require(!due || *due > *Ticked, "no deadline is in the past after a tick");
    }
    Closed = Closed || Step.Close;
    return Step;
  }

  TStep Receive(const std::string& Bytes, const std::string& Key, TTime Now) {
    Received += Bytes;
    return Check(C.Receive(Bytes, Key, Now));
  }
  TStep Tick(const std::string& Key, TTime Now) { return Check(C.Tick(Key, Now), Now); }
  TStep SendLine(const std::string& Plain, const std::string& Key, TTime Now) {
    return Check(C.SendLine(Plain, Key, Now));
  }
  TStep Leave() { return Check(C.Leave()); }
  TStep Ended(TTime Now) {
    TStep step = Check(C.Ended(Now));
    Closed = true;
    return step;
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const TShown& line : Shown)
      if (line.Kind == TShown::TKind::Message) texts.push_back(line.Text);
    return texts;
  }
};

// The next piece of Pending, 1 to 256 bytes as the input says; taken off Pending.
std::string TakePiece(TFuzzInput& In, std::string& Pending) {
  const std::string piece = Pending.substr(0, 1 + In.Byte());
  Pending.erase(0, piece.size());
  return piece;
}

// An old peer's message, sealed as the old program seals it.
std::string OldSeal(const std::string& Plain, const std::string& Key) {
  TBlowfish blow(nullptr);
  auto wire = SealMessage(blow, Key, Plain);
  Require(wire.has_value(), "a keyed component seals");
  return *wire;
}

void Alone(TFuzzInput& In, uint8_t Mode) {
  const TSide side = Mode & 2 ? TSide::Listener : TSide::Connector;
  const int peerKind = (Mode >> 3) & 3;
  const bool noPassword = Mode & 0x20;
  const bool keyMayGo = Mode & 0x40;
  THandshakeGate gate;
  TBlowfish blow(nullptr), rivalBlow(nullptr);
  TWatched c(side, blow, {.SecureOnly = (Mode & 4) != 0},
             side == TSide::Listener ? &gate : nullptr);

  // Another connector that has the listener's answer and holds the gate until it goes.
  std::optional<TWatched> rival;
  TSecureSession rivalPeer(TSecureRole::Initiator, Other);
  TTime now = Start;
  if (side == TSide::Listener && (Mode & 0x80)) {
    rival.emplace(TSide::Listener, rivalBlow, TConnectionSettings{}, &gate);
    rival->Check(rival->C.Open(Password, "me", now));
    rival->Receive(rivalPeer.Hello(), Password, now);
  }

  // The genuine peer, and what it has sent that has not arrived yet.
  const std::string peerPassword = peerKind == 3 ? Other : Password;
  TSecureSession peer(side == TSide::Listener ? TSecureRole::Initiator : TSecureRole::Responder,
                      peerPassword);
  std::string pending;
  if (peerKind != 2 && side == TSide::Listener) pending = peer.Hello();
  if (peerKind == 2) pending = OldSeal(JoinAnnouncement("old"), Password);
  auto answer = [&](const TStep& Step) {
    if (peerKind == 0 || peerKind == 2 || Step.Send.empty()) return;
    pending += peer.Receive(Step.Send).Send;
  };

  const std::string opened = noPassword ? std::string() : Password;
  c.KeyStays = !keyMayGo;
  answer(c.Check(c.C.Open(opened, "me", now)));
  for (int ops = 0; ops < MaxOps && !In.Empty(); ++ops) {
    const uint8_t op = In.Byte();
    // Another password, not none: a handshake cannot start without one.
    const std::string key = keyMayGo && (op & 0x40) ? (noPassword ? Password : Other) : opened;
    switch (op & 7) {
      case 0:
        answer(c.Receive(In.Bytes(In.Byte()), key, now));
        break;
      case 1: {
        std::string piece = TakePiece(In, pending);
        if ((op & 0x80) && !piece.empty()) piece[In.Byte() % piece.size()] ^= In.Byte() | 1;
        answer(c.Receive(piece, key, now));
        break;
      }
      case 2: {
        const std::string line = ChatLine("peer", In.Bytes(In.Byte()));
        if (peerKind == 2)
          pending += OldSeal(op & 0x80 ? JoinAnnouncement("old") : line, Password);
        else if (peerKind != 0 && peer.State() == TSecureSession::TState::Open)
          pending += op & 0x80 ? peer.Leave() : peer.Seal(line);
        break;
      }
      case 3:
        now += TimeStep(In.Byte());
        answer(c.Tick(key, now));
        break;
      case 4:
        answer(c.SendLine(ChatLine("me", In.Bytes(In.Byte())), key, now));
        break;
      case 5:
        answer(c.Leave());
        break;
      case 6:
        c.Ended(now);
        break;
      case 7:
        if (rival) rival->Ended(now);
        break;
    }
  }
  c.Ended(now);
}

// Two connections with the same password, the connector's bytes to the listener and back in
// pieces, lines typed on both sides, and either side leaving.
void Pair(TFuzzInput& In, uint8_t Mode) {
  const bool differ = Mode & 0x10;
  THandshakeGate gate;
  TBlowfish blowA(nullptr), blowB(nullptr);
  TWatched a(TSide::Connector, blowA, {.SecureOnly = (Mode & 4) != 0}, nullptr);
  TWatched b(TSide::Listener, blowB, {.SecureOnly = (Mode & 8) != 0}, &gate);
  const std::string keyA = Password, keyB = differ ? Other : Password;
  // Before the handshake's limit, so that only a fault can keep it from completing.
  const TTime latest = Start + TConnection::HandshakeLimit - 1s;
  TTime now = Start;
  std::string toA, toB;
  std::vector<std::string> forA = {JoinAnnouncement("bob")}, forB = {JoinAnnouncement("ann")};
  bool leftA = false, leftB = false;

  toA += b.Check(b.C.Open(keyB, "bob", now)).Send;
  toB += a.Check(a.C.Open(keyA, "ann", now)).Send;
  auto deliverB = [&](const std::string& Bytes) { toA += b.Receive(Bytes, keyB, now).Send; };
  auto deliverA = [&](const std::string& Bytes) { toB += a.Receive(Bytes, keyA, now).Send; };
  for (int ops = 0; ops < MaxOps && !In.Empty(); ++ops) {
    const uint8_t op = In.Byte();
    switch (op & 7) {
      case 0:
        deliverB(TakePiece(In, toB));
        break;
      case 1:
        deliverA(TakePiece(In, toA));
        break;
      case 2:
        now = std::min(now + TimeStep(In.Byte()), latest);
        toB += a.Tick(keyA, now).Send;
        toA += b.Tick(keyB, now).Send;
        break;
      case 3:
      case 4: {
        // The window closes a connection that it has left, so nothing is typed after.
        if (leftA || leftB) break;
        const bool fromA = (op & 7) == 3;
        const std::string line = ChatLine(fromA ? "ann" : "bob", In.Bytes(In.Byte()));
        (fromA ? forB : forA).push_back(line);
        if (fromA)
          toB += a.SendLine(line, keyA, now).Send;
        else
          toA += b.SendLine(line, keyB, now).Send;
        break;
      }
      case 5: {
        TWatched& x = op & 8 ? b : a;
        if (x.C.Kind() != TChannelKind::Secure || (op & 8 ? leftB : leftA)) break;
        // After the peer's clean close there is nothing left to close.
        const std::string bye = x.Leave().Send;
        (op & 8 ? toA : toB) += bye;
        (op & 8 ? leftB : leftA) = !bye.empty();
        break;
      }
      default:
        break;
    }
  }
  // Everything that is on its way arrives; a connector that still waits for an old listener
  // stops waiting.
  for (int round = 0; round < 8; ++round) {
    if (!toB.empty()) deliverB(std::exchange(toB, {}));
    if (!toA.empty()) deliverA(std::exchange(toA, {}));
    if (toA.empty() && toB.empty() && a.C.Deadline() && *a.C.Deadline() <= latest) {
      now = std::max(now, *a.C.Deadline());
      toB += a.Tick(keyA, now).Send;
    }
  }

  if (differ) {
    Require(a.Messages().empty() && b.Messages().empty(), "another password shows no message");
    Require(a.C.Kind() != TChannelKind::Secure && b.C.Kind() != TChannelKind::Secure,
            "another password opens no secure channel");
    a.Ended(now);
    b.Ended(now);
    return;
  }
  {
    Require(a.C.Kind() == TChannelKind::Secure && b.C.Kind() == TChannelKind::Secure,
            "two new copies end secure");
    Require(!a.Shown.empty() && !b.Shown.empty() && a.Shown.front().Kind == TShown::TKind::Note &&
                a.Shown.front().Text.starts_with(SecureChosen) &&
                a.Shown.front() == b.Shown.front(),
            "both sides show the same check code first");
    auto delivered = [](const TWatched& To, const std::vector<std::string>& Sent, bool ToLeft) {
      const std::vector<std::string> got = To.Messages();
      if (!ToLeft) return got == Sent;
      return got.size() <= Sent.size() && std::equal(got.begin(), got.end(), Sent.begin());
    };
    Require(delivered(b, forB, leftB), "the connector's lines arrive whole and in order");
    Require(delivered(a, forA, leftA), "the listener's lines arrive whole and in order");
    Require(a.Shown.size() == 1 + a.Messages().size() && b.Shown.size() == 1 + b.Messages().size(),
            "no other note on a genuine exchange");
    Require(a.Closed == (leftB && !leftA) && b.Closed == (leftA && !leftB),
            "the peer's clean close closes, and only that");
    auto endNote = [](bool Left, bool PeerLeft) -> std::vector<std::string> {
      if (Left) return {};
      return {std::string(PeerLeft ? OtherSideLeft : ConnectionCut)};
    };
    auto texts = [](const TStep& Step) {
      std::vector<std::string> t;
      for (const TShown& line : Step.Lines) t.push_back(line.Text);
      return t;
    };
    Require(texts(a.Ended(now)) == endNote(leftA, leftB) &&
                texts(b.Ended(now)) == endNote(leftB, leftA),
            "the end says how it ended");
    Require(gate.Failures() == 0, "a genuine exchange is no failure");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  TFuzzInput in(Data, Size);
  const uint8_t mode = in.Byte();
  if (mode & 1)
    Pair(in, mode);
  else
    Alone(in, mode);
  return 0;
}
