// The secure channel's session fed arbitrary bytes in arbitrary pieces, in both roles: from the
// first byte on, or after a genuine handshake whose messages and frames the input may change,
// with the session's invariants checked after every piece. Unchanged frames must open exactly.
//
// Input: byte 0 chooses the mode (bits 0-1: 0 responder from its first byte, 1 initiator after
// its hello, 2 genuine handshake then frames, 3 genuine handshake with changed messages), which
// side receives the frames (bit 2: the responder), and whether the passwords differ (bit 3).
// Modes 2 and 3: a byte per handshake message (mode 3: bit 7 changes it, at the position of the
// next byte, by xor with the one after), then up to 8 frames, each a kind byte (bit 0: raw
// bytes, not a frame; bit 1: FINAL; bit 2: change one byte as above) and a length byte and its
// text. The rest: one length byte per piece (1 + byte; when the input ends, the rest in one piece).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "protocol/secure_session.h"

namespace {

using proto::TSecureRole;
using proto::TSecureSession;
using TState = TSecureSession::TState;
using TFailure = TSecureSession::TFailure;

const TSecureSession::TFixedRandom Fixed = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21,
     0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21,
     0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x03},
    {0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42,
     0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42,
     0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x05},
};

int Rank(TState S) {
  return S == TState::Handshake ? 0 : S == TState::Open ? 1 : 2;
}

// A session and what it has given so far, checked after every call.
struct TWatched {
  TSecureSession Session;
  TSecureRole Role;
  bool Established = false;
  int Sends = 0;
  std::vector<std::string> Lines;

  TWatched(TSecureRole R, std::string_view Password) : Session(R, Password, &Fixed), Role(R) {}

  TSecureSession::TOutput Receive(std::string_view Bytes) {
    const TState before = Session.State();
    const TFailure failureBefore = Session.Failure();
    auto out = Session.Receive(Bytes);
    const TState after = Session.State();
    Require(Rank(after) >= Rank(before), "the state never goes back");
    Require((after == TState::Failed) == (Session.Failure() != TFailure::None),
            "a failure is given exactly when failed");
    if (before == TState::Failed) {
      Require(Session.Failure() == failureBefore, "the first failure stays");
      Require(out.Send.empty() && out.Lines.empty() && !out.Established,
              "a failed session gives nothing");
    }
    if (before == TState::Left)
      Require(Bytes.empty() || after == TState::Failed, "a byte after FINAL fails");
    Require(!out.Established || before == TState::Handshake, "established once, from handshake");
    Require(!out.Established || !Established, "established once");
    if (out.Established) Established = true;
    Require(out.Lines.empty() || Established, "lines only once established");
    Require(Established == !Session.CheckCode().empty(), "a check code once established");
    if (!out.Send.empty()) {
      ++Sends;
      Require(Sends == 1, "one handshake message to send");
      Require(out.Send.size() == (Role == TSecureRole::Responder ? TSecureSession::Msg2Bytes
                                                                 : TSecureSession::Msg3Bytes),
              "the handshake message has its size");
      Require(Role == TSecureRole::Responder || out.Established,
              "the initiator confirms only as it opens");
    }
    for (auto& line : out.Lines) {
      Require(line.size() <= proto::MAX_LINE, "a line fits a frame");
      Lines.push_back(std::move(line));
    }
    return out;
  }
};

// Feeds Bytes in pieces chosen by the input.
void Feed(TFuzzInput& In, TWatched& To, const std::string& Bytes) {
  for (std::size_t fed = 0; fed < Bytes.size();) {
    const std::size_t length = In.Empty() ? Bytes.size() - fed : 1 + In.Byte();
    const std::string piece = Bytes.substr(fed, length);
    fed += piece.size();
    To.Receive(piece);
  }
}

// Mode 3: maybe one byte of Message changed.
bool MaybeChange(TFuzzInput& In, bool Allowed, std::string& Message) {
  const uint8_t how = In.Byte();
  if (!Allowed || !(how & 0x80) || Message.empty()) return false;
  const std::size_t at = In.Byte() % Message.size();
  const auto mask = static_cast<char>(In.Byte() | 1);
  Message[at] ^= mask;
  return true;
}

void Genuine(TFuzzInput& In, uint8_t Mode) {
  const bool changes = (Mode & 3) == 3;
  const bool differ = Mode & 8;
  TWatched a(TSecureRole::Initiator, "harbor lights");
  TWatched b(TSecureRole::Responder, differ ? "harbor light" : "harbor lights");
  bool changed = false;

  std::string msg1 = a.Session.Hello();
  changed |= MaybeChange(In, changes, msg1);
  std::string msg2 = b.Receive(msg1).Send;
  changed |= MaybeChange(In, changes, msg2);
  std::string msg3 = msg2.empty() ? std::string() : a.Receive(msg2).Send;
  changed |= MaybeChange(In, changes, msg3);
  if (!msg3.empty()) b.Receive(msg3);
  if (!changed && !differ)
    Require(a.Session.State() == TState::Open && b.Session.State() == TState::Open &&
                a.Session.CheckCode() == b.Session.CheckCode(),
            "a genuine handshake opens both sides alike");
  if (!a.Established || !b.Established) {
    Require(changed || differ, "only a changed message or another password fails");
    return;
  }

  const bool toResponder = Mode & 4;
  TWatched& from = toResponder ? a : b;
  TWatched& to = toResponder ? b : a;
  std::string stream;
  std::vector<std::string> sealed;
  bool clean = !changed;  // nothing changed or added so far
  for (int frames = In.Byte() % 9; frames > 0; --frames) {
    const uint8_t kind = In.Byte();
    std::string text = In.Bytes(In.Byte());
    if (kind & 1) {
      stream += text;
      clean = clean && text.empty();
      continue;
    }
    if (from.Session.State() != TState::Open) break;
    std::string frame = kind & 2 ? from.Session.Leave() : from.Session.Seal(text);
    if (kind & 4) clean &= !MaybeChange(In, true, frame);
    if (!(kind & 2)) sealed.push_back(text);
    stream += frame;
  }
  Feed(In, to, stream);
  if (clean) {
    Require(to.Lines == sealed, "unchanged frames open exactly, in order");
    Require(to.Session.Failure() == TFailure::None, "unchanged frames do not fail");
  } else {
    Require(to.Lines.size() <= sealed.size() &&
                std::equal(to.Lines.begin(), to.Lines.end(), sealed.begin()),
            "what opens is what was sealed, in order, up to a change");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  TFuzzInput in(Data, Size);
  const uint8_t mode = in.Byte();
  switch (mode & 3) {
    case 0: {
      TWatched b(TSecureRole::Responder, "harbor lights");
      const std::string bytes = in.Bytes(in.Byte() * 4u);
      Feed(in, b, bytes);
      break;
    }
    case 1: {
      TWatched a(TSecureRole::Initiator, "harbor lights");
      a.Session.Hello();
      const std::string bytes = in.Bytes(in.Byte() * 4u);
      Feed(in, a, bytes);
      break;
    }
    default:
      Genuine(in, mode);
  }
  return 0;
}
