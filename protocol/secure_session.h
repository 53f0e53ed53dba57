// One side of the secure channel on one connection: the handshake, then the frames. It is fed
// the bytes that arrived and gives the bytes to send and the lines that opened; it does no I/O
// and keeps no time.
#pragma once

#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/cpace.h"
#include "protocol/secret.h"

namespace proto {

// The initiator connects and speaks first; the responder listens.
enum class TSecureRole : uint8_t { Initiator, Responder };

class TSecureSession {
 public:
  // The handshake's messages.
  static constexpr std::size_t Msg1Bytes = 53;   // HEADER || sid || Ya
  static constexpr std::size_t Msg2Bytes = 125;  // HEADER || Yb || Tb || hb
  static constexpr std::size_t Msg3Bytes = 88;   // Ta || ha
  // A frame: a 4-byte big-endian length N, then N bytes of secretstream output.
  static constexpr std::size_t FrameHeadBytes = 4;
  static constexpr std::size_t MinFrame = crypto_secretstream_xchacha20poly1305_ABYTES;
  static constexpr std::size_t MaxFrame = MAX_LINE + MinFrame;

  // Values a real session draws at random; fixed only by tests (vector runs). ya and yb are
  // scalars, little-endian; the initiator uses Sid and ya, the responder yb.
  struct TFixedRandom {
    std::array<uint8_t, 16> Sid;
    std::array<uint8_t, 32> ya, yb;
  };

  // Password as typed, UTF-8; throws std::invalid_argument when it is empty or not UTF-8 (an
  // empty password starts no handshake).
  TSecureSession(TSecureRole Role, std::string_view Password, const TFixedRandom* Fixed = nullptr);
  TSecureSession(const TSecureSession&) = delete;
  TSecureSession& operator=(const TSecureSession&) = delete;
  // Wipes every secret still held.
  ~TSecureSession();

  // The initiator's first message, MSG1; once, before any Receive.
  std::string Hello();

  struct TOutput {
    std::string Send;                // MSG2 or MSG3, to send now
    std::vector<std::string> Lines;  // plain texts of the frames that opened, in order
    bool Established = false;        // the handshake completed in this call
  };
  // Bytes that arrived, in pieces of any size: a piece may hold the end of the handshake and
  // the first frames. The responder's first bytes are MSG1. Once the session has failed, or the
  // peer's FINAL has come, any further byte is a failure. Lines that opened before a failure in
  // the same piece are still given.
  TOutput Receive(std::string_view Bytes);
  // The same into Out, emptied first: a caller that keeps one TOutput from read to read reuses
  // its buffers. Out's lines are dropped as they are; a caller wipes what it takes from them.
  void ReceiveInto(std::string_view Bytes, TOutput& Out);

  // One MESSAGE frame holding Line; only while Open. Throws std::logic_error before or after
  // that, std::length_error when Line is longer than MAX_LINE.
  std::string Seal(std::string_view Line);
  // The same frame appended to Out, the bytes that wait to be sent.
  void SealInto(std::string_view Line, std::string& Out);
  // The FINAL frame (empty text) while Open, after which nothing more is sent or opened; an
  // empty string otherwise (there is no stream to close).
  std::string Leave();

  enum class TState : uint8_t { Handshake, Open, Left, Failed };
  // WrongPassword: a tag did not match. BadMessage: a frame failed its check, a length out of
  // range, a share that does not decode or gives the identity, MSG1 not beginning with HEADER,
  // FINAL with text, bytes after FINAL. NotSecure: the initiator sent MSG1 and the reply does not
  // begin with HEADER (found at the first byte that differs).
  enum class TFailure : uint8_t { None, WrongPassword, BadMessage, NotSecure };
  // Left: either side has closed the channel with FINAL.
  TState State() const { return FState; }
  TFailure Failure() const { return FFailure; }
  // Left by the peer's FINAL, not by ours.
  bool PeerLeft() const { return FState == TState::Left && !FWeLeft; }
  // The check code, "0421 9377" in form, once established; empty before.
  std::string CheckCode() const { return FEstablished ? FCheckCode : std::string(); }

 private:
  enum class TStep : uint8_t { Hello, Msg1, Msg2, Msg3, Frames, Done };

  void ReceiveHandshake(std::string_view& Bytes, TOutput& Out);
  void ReceiveFrames(std::string_view& Bytes, TOutput& Out);
  void AnswerHello(std::string_view Msg1, TOutput& Out);
  void CheckAnswer(std::string_view Msg2, TOutput& Out);
  void CheckConfirmation(std::string_view Msg3, TOutput& Out);
  bool OpenFrame(std::string_view Sealed, TOutput& Out);
  void AppendFrame(std::string_view Plain, uint8_t Tag, std::string& Out);
  // The next Need bytes of the stream, from what waits and then Bytes, once all have come.
  bool Take(std::string_view& Bytes, std::size_t Need, std::string_view& Got);
  void Fail(TFailure Why);
  void WipeSecrets();

  TSecureRole FRole;
  TState FState = TState::Handshake;
  TFailure FFailure = TFailure::None;
  TStep FStep;
  bool FEstablished = false;
  bool FWeLeft = false;
  bool FFixed = false;

  TSecretBuffer FPrs;      // until g is made
  TSecret<SidBytes> FSid;  // public, but it goes with the rest
  TScalar FScalar;         // ya or yb, until K is made
  TElement FShare;         // the initiator's Ya, until MSG2
  TTag FExpectedTa;        // the responder's, until MSG3
  TKey FReceiveKey;        // the responder's key_ab, until MSG3
  std::string FCheckCode;
  crypto_secretstream_xchacha20poly1305_state FPush;
  crypto_secretstream_xchacha20poly1305_state FPull;

  std::string FIn;  // stream bytes that wait for the rest of their message or frame
  bool FInTaken = false;
  std::size_t FFrameLength = 0;  // N of the frame that is arriving; 0 until its head is whole
};

}  // namespace proto
