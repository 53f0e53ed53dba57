/*
 * Runs a password handshake and then the framed stream between two sides. The initiator sends MSG1
 * (HEADER, sid, its share). The responder answers with MSG2 (HEADER, its share, a confirmation
 * tag, its stream header). The initiator checks that tag and replies with MSG3 (its tag and stream
 * header), after which each side pulls frames with the other's key. FState and FStep say where a
 * session stands, and FIn carries a message or frame that arrives in pieces from read to read.
 * Every secret is wiped as soon as its step no longer needs it, and Fail wipes them all.
 */
#include "protocol/secure_session.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "protocol/password_text.h"

namespace proto {

namespace {

const uint8_t* Bytes(std::string_view S) {
  return reinterpret_cast<const uint8_t*>(S.data());
}

// Whether what came so far agrees with HEADER, as far as it goes.
bool BeginsLikeHeader(std::string_view Got) {
  // Run on every piece as it arrives, so a peer that does not speak this protocol fails at its
  // first bytes: with 3 bytes received, only the first 3 of HEADER are compared.
  const std::size_t n = std::min(Got.size(), HEADER.size());
  return Got.substr(0, n) == HEADER.substr(0, n);
}

// A string of Size bytes held on the heap even when short, so that moving it (into the vector
// of lines, or as that vector grows) never leaves a copy of a plain text behind.
std::string HeapString(std::size_t Size) {
  std::string s;
  // A capacity of at least sizeof(std::string) is more than the object can hold inline, so the
  // bytes go on the heap even for an empty line.
  s.reserve(std::max<std::size_t>(Size, sizeof(std::string)));
  s.resize(Size);
  return s;
}

// N of a frame head, big-endian.
std::size_t FrameLength(std::string_view Head) {
  const auto* b = reinterpret_cast<const uint8_t*>(Head.data());
  // For example, a head of 00 00 01 10 gives 256 + 16 = 272.
  return std::size_t{b[0]} << 24 | std::size_t{b[1]} << 16 | std::size_t{b[2]} << 8 |
         std::size_t{b[3]};
}

// Past this, the buffer of a frame that arrived in pieces is given back once the frame is done.
constexpr std::size_t KeptBuffer = std::size_t{64} << 10;

}  // namespace

TSecureSession::TSecureSession(TSecureRole Role, std::string_view Password,
                               const TFixedRandom* Fixed)
    : FRole(Role), FStep(Role == TSecureRole::Initiator ? TStep::Hello : TStep::Msg1) {
  if (Password.empty()) throw std::invalid_argument("an empty password starts no handshake");
  SodiumReady();
  FPrs = PasswordPRS(Password);
  // Fixed supplies the sid and scalar, and Hello and AnswerHello then draw neither at random.
  if (Fixed) {
    FFixed = true;
    const auto& scalar = Role == TSecureRole::Initiator ? Fixed->ya : Fixed->yb;
    std::memcpy(FSid.data(), Fixed->Sid.data(), SidBytes);
    std::memcpy(FScalar.data(), scalar.data(), ScalarBytes);
  }
  // The stream states are zeroed so that wiping or reading them before either is initialised sees
  // defined bytes.
  sodium_memzero(&FPush, sizeof FPush);
  sodium_memzero(&FPull, sizeof FPull);
}

TSecureSession::~TSecureSession() {
  WipeSecrets();
}

void TSecureSession::WipeSecrets() {
  FPrs.Wipe();
  FScalar.Wipe();
  FShare.Wipe();
  FExpectedTa.Wipe();
  FReceiveKey.Wipe();
  sodium_memzero(&FPush, sizeof FPush);
  sodium_memzero(&FPull, sizeof FPull);
}

void TSecureSession::Fail(TFailure Why) {
  FState = TState::Failed;
  FFailure = Why;
  FStep = TStep::Done;
  WipeSecrets();
  // Swapping with an empty string frees FIn's memory, which may hold the peer's bytes; clear alone
  // would keep it.
  std::string().swap(FIn);
}

std::string TSecureSession::Hello() {
  // Throws for a responder, and for a second call because FStep has moved on to Msg2.
  if (FRole != TSecureRole::Initiator || FStep != TStep::Hello)
    throw std::logic_error("only the initiator says hello, once, first");
  if (!FFixed) {
    randombytes_buf(FSid.data(), SidBytes);
    FScalar = RandomScalar();
  }
  TElement g = Generator(FPrs.View(), CI, FSid.View());
  FPrs.Wipe();
  if (!Mult(FShare, FScalar, g.View())) throw std::logic_error("a generator gives no share");
  FStep = TStep::Msg2;
  std::string msg1;
  msg1.reserve(Msg1Bytes);
  msg1.append(HEADER).append(FSid.View()).append(FShare.View());
  return msg1;
}

// Gathers Need bytes across reads. When nothing is buffered and Bytes holds them all, Got points
// into Bytes without a copy. Otherwise the bytes go into FIn and Got views it, even when the
// message is still short, which BeginsLikeHeader relies on. For example, with Need 4, a read of 3
// bytes leaves FIn at 3 and returns false; a next read of 5 takes 1, returns true and leaves 4 in
// Bytes.
bool TSecureSession::Take(std::string_view& Bytes, std::size_t Need, std::string_view& Got) {
  if (FInTaken) {
    FIn.clear();
    // FIn is emptied only at the next call, because Got views it until the caller is done; a large
    // buffer is given back rather than kept.
    if (FIn.capacity() > KeptBuffer) std::string().swap(FIn);
    FInTaken = false;
  }
  if (FIn.empty() && Bytes.size() >= Need) {
    Got = Bytes.substr(0, Need);
    Bytes.remove_prefix(Need);
    return true;
  }
  const std::size_t more = std::min(Need - FIn.size(), Bytes.size());
  FIn.append(Bytes.substr(0, more));
  Bytes.remove_prefix(more);
  Got = FIn;
  FInTaken = FIn.size() == Need;
  return FInTaken;
}

TSecureSession::TOutput TSecureSession::Receive(std::string_view Bytes) {
  TOutput out;
  ReceiveInto(Bytes, out);
  return out;
}

void TSecureSession::ReceiveInto(std::string_view Bytes, TOutput& Out) {
  Out.Send.clear();
  Out.Lines.clear();
  Out.Established = false;
  if (FStep == TStep::Hello) throw std::logic_error("the initiator receives only after its hello");
  if (Bytes.empty()) return;
  // Once we have sent FINAL, or after failing, input is ignored; bytes after the peer's FINAL fail
  // the session.
  if (FState == TState::Failed || (FState == TState::Left && FWeLeft)) return;
  if (FState == TState::Left) return Fail(TFailure::BadMessage);
  if (FState == TState::Handshake) ReceiveHandshake(Bytes, Out);
  // Bytes is passed by reference, so frames that follow MSG2 or MSG3 in the same read are opened
  // in this call.
  if (FState == TState::Open) ReceiveFrames(Bytes, Out);
}

void TSecureSession::ReceiveHandshake(std::string_view& Bytes, TOutput& Out) {
  while (FState == TState::Handshake && !Bytes.empty()) {
    std::string_view got;
    switch (FStep) {
      case TStep::Msg1: {
        const bool whole = Take(Bytes, Msg1Bytes, got);
        if (!BeginsLikeHeader(got)) return Fail(TFailure::BadMessage);
        if (whole) AnswerHello(got, Out);
        break;
      }
      case TStep::Msg2: {
        const bool whole = Take(Bytes, Msg2Bytes, got);
        // An answer that does not begin with HEADER means the peer is not on this protocol, which
        // is reported as NotSecure rather than as a bad message.
        if (!BeginsLikeHeader(got)) return Fail(TFailure::NotSecure);
        if (whole) CheckAnswer(got, Out);
        break;
      }
      case TStep::Msg3:
        // MSG3 carries no HEADER, so nothing can be checked before it is whole.
        if (Take(Bytes, Msg3Bytes, got)) CheckConfirmation(got, Out);
        break;
      default:
        return;
    }
  }
}

void TSecureSession::AnswerHello(std::string_view Msg1, TOutput& Out) {
  const std::string_view sid = Msg1.substr(HEADER.size(), SidBytes);
  const std::string_view Ya = Msg1.substr(HEADER.size() + SidBytes, ElementBytes);
  std::memcpy(FSid.data(), sid.data(), SidBytes);
  if (!FFixed) FScalar = RandomScalar();
  TElement Yb, K;
  {
    TElement g = Generator(FPrs.View(), CI, sid);
    FPrs.Wipe();
    if (!Mult(Yb, FScalar, g.View())) return Fail(TFailure::BadMessage);
  }
  const bool shared = Mult(K, FScalar, Ya);
  FScalar.Wipe();
  if (!shared) return Fail(TFailure::BadMessage);

  THash ISK = IntermediateKey(sid, K, Ya, ADa, Yb.View(), ADb);
  K.Wipe();
  TTag Tb;
  {
    const THash macKey = MacKey(sid, ISK);
    Tb = ConfirmationTag(macKey, Yb.View(), ADb);
    // The responder works out the initiator's expected tag now, so MSG3 needs only a comparison;
    // FReceiveKey is kept until that comparison too.
    FExpectedTa = ConfirmationTag(macKey, Ya, ADa);
  }
  // The responder pulls with the INFO_AB key and pushes with INFO_BA; CheckAnswer takes the
  // opposite pair.
  FReceiveKey = StreamKey(ISK, INFO_AB);
  FCheckCode = proto::CheckCode(ISK);
  std::array<uint8_t, crypto_secretstream_xchacha20poly1305_HEADERBYTES> hb;
  {
    const TKey keyBa = StreamKey(ISK, INFO_BA);
    ISK.Wipe();
    crypto_secretstream_xchacha20poly1305_init_push(&FPush, hb.data(), keyBa.data());
  }
  Out.Send.reserve(Msg2Bytes);
  Out.Send.append(HEADER).append(Yb.View()).append(Tb.View());
  Out.Send.append(reinterpret_cast<const char*>(hb.data()), hb.size());
  FStep = TStep::Msg3;
}

void TSecureSession::CheckAnswer(std::string_view Msg2, TOutput& Out) {
  const std::string_view Yb = Msg2.substr(HEADER.size(), ElementBytes);
  const std::string_view Tb = Msg2.substr(HEADER.size() + ElementBytes, TagBytes);
  const std::string_view hb = Msg2.substr(HEADER.size() + ElementBytes + TagBytes);
  TElement K;
  const bool shared = Mult(K, FScalar, Yb);
  FScalar.Wipe();
  if (!shared) return Fail(TFailure::BadMessage);

  THash ISK = IntermediateKey(FSid.View(), K, FShare.View(), ADa, Yb, ADb);
  K.Wipe();
  TTag Ta;
  {
    const THash macKey = MacKey(FSid.View(), ISK);
    // A tag that does not match fails with WrongPassword, and no MSG3 is sent.
    if (!SameTag(ConfirmationTag(macKey, Yb, ADb), Tb)) return Fail(TFailure::WrongPassword);
    Ta = ConfirmationTag(macKey, FShare.View(), ADa);
  }
  FShare.Wipe();
  std::array<uint8_t, crypto_secretstream_xchacha20poly1305_HEADERBYTES> ha;
  {
    const TKey keyAb = StreamKey(ISK, INFO_AB);
    const TKey keyBa = StreamKey(ISK, INFO_BA);
    FCheckCode = proto::CheckCode(ISK);
    ISK.Wipe();
    crypto_secretstream_xchacha20poly1305_init_push(&FPush, ha.data(), keyAb.data());
    // The responder's stream header, the tail of MSG2, starts the pull state.
    crypto_secretstream_xchacha20poly1305_init_pull(&FPull, Bytes(hb), keyBa.data());
  }
  Out.Send.reserve(Msg3Bytes);
  Out.Send.append(Ta.View());
  Out.Send.append(reinterpret_cast<const char*>(ha.data()), ha.size());
  FState = TState::Open;
  FStep = TStep::Frames;
  // The initiator opens as soon as MSG3 is written, before the responder has checked it.
  Out.Established = FEstablished = true;
}

void TSecureSession::CheckConfirmation(std::string_view Msg3, TOutput& Out) {
  if (!SameTag(FExpectedTa, Msg3.substr(0, TagBytes))) return Fail(TFailure::WrongPassword);
  FExpectedTa.Wipe();
  // The initiator's stream header follows its tag in MSG3.
  crypto_secretstream_xchacha20poly1305_init_pull(&FPull, Bytes(Msg3.substr(TagBytes)),
                                                  FReceiveKey.data());
  FReceiveKey.Wipe();
  FState = TState::Open;
  FStep = TStep::Frames;
  Out.Established = FEstablished = true;
}

void TSecureSession::ReceiveFrames(std::string_view& Bytes, TOutput& Out) {
  while (!Bytes.empty()) {
    // A FINAL opened earlier in this loop sets Left, so any byte after it lands here.
    if (FState != TState::Open) return Fail(TFailure::BadMessage);  // bytes after FINAL
    std::string_view got;
    // The fast path opens a frame where it lies; when the frame is not all there, it falls through
    // and the head is taken again, which costs no copy because FIn is empty.
    if (FFrameLength == 0 && FIn.empty() && Bytes.size() >= FrameHeadBytes) {
      // Most reads hold whole frames: those open where they lie.
      const std::size_t n = FrameLength(Bytes);
      if (n < MinFrame || n > MaxFrame) return Fail(TFailure::BadMessage);
      if (Bytes.size() - FrameHeadBytes >= n) {
        got = Bytes.substr(FrameHeadBytes, n);
        Bytes.remove_prefix(FrameHeadBytes + n);
        if (!OpenFrame(got, Out)) return;
        continue;
      }
    }
    if (FFrameLength == 0) {
      if (!Take(Bytes, FrameHeadBytes, got)) return;
      const std::size_t n = FrameLength(got);
      if (n < MinFrame || n > MaxFrame) return Fail(TFailure::BadMessage);
      FFrameLength = n;
    }
    // FFrameLength keeps the body's length across reads once the head has come.
    if (!Take(Bytes, FFrameLength, got)) return;
    FFrameLength = 0;
    if (!OpenFrame(got, Out)) return;
  }
}

bool TSecureSession::OpenFrame(std::string_view Sealed, TOutput& Out) {
  // The line is added before decryption, so its plain text is written only into its own heap
  // buffer.
  std::string& plain = Out.Lines.emplace_back(HeapString(Sealed.size() - MinFrame));
  unsigned char tag = 0;
  const bool opened = crypto_secretstream_xchacha20poly1305_pull(
                          &FPull, reinterpret_cast<unsigned char*>(plain.data()), nullptr, &tag,
                          Bytes(Sealed), Sealed.size(), nullptr, 0) == 0;
  if (opened && tag == crypto_secretstream_xchacha20poly1305_TAG_MESSAGE) return true;
  // Not a line: it leaves the lines, wiped.
  sodium_memzero(plain.data(), plain.size());
  std::string taken = std::move(plain);
  Out.Lines.pop_back();
  // Only a FINAL with an empty plain text ends the stream; any other tag, or a frame that does not
  // open, fails the session.
  const bool cleanEnd =
      opened && tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL && taken.empty();
  if (!cleanEnd) {
    Fail(TFailure::BadMessage);
    return false;
  }
  FState = TState::Left;
  FStep = TStep::Done;
  // Only the pull state is wiped here; FPush stays, although SealInto refuses once the state is
  // Left.
  sodium_memzero(&FPull, sizeof FPull);
  return true;
}

void TSecureSession::AppendFrame(std::string_view Plain, uint8_t Tag, std::string& Out) {
  const std::size_t n = Plain.size() + MinFrame;
  const std::size_t at = Out.size();
  // A frame is 4 bytes of big-endian N, then N bytes of sealed stream, where N is the line's
  // length plus MinFrame.
  Out.resize(at + FrameHeadBytes + n);
  char* frame = Out.data() + at;
  frame[0] = static_cast<char>(n >> 24);
  frame[1] = static_cast<char>(n >> 16);
  frame[2] = static_cast<char>(n >> 8);
  frame[3] = static_cast<char>(n);
  crypto_secretstream_xchacha20poly1305_push(
      &FPush, reinterpret_cast<unsigned char*>(frame + FrameHeadBytes), nullptr, Bytes(Plain),
      Plain.size(), nullptr, 0, Tag);
}

std::string TSecureSession::Seal(std::string_view Line) {
  std::string frame;
  SealInto(Line, frame);
  return frame;
}

void TSecureSession::SealInto(std::string_view Line, std::string& Out) {
  if (FState != TState::Open) throw std::logic_error("lines are sealed only while open");
  // MAX_LINE is checked before anything is appended, so Out is left as it was when this throws.
  if (Line.size() > MAX_LINE) throw std::length_error("a line longer than one frame holds");
  AppendFrame(Line, crypto_secretstream_xchacha20poly1305_TAG_MESSAGE, Out);
}

std::string TSecureSession::Leave() {
  // Outside Open there is nothing to end, and the empty string sends nothing.
  if (FState != TState::Open) return {};
  std::string final;
  AppendFrame({}, crypto_secretstream_xchacha20poly1305_TAG_FINAL, final);
  FState = TState::Left;
  FStep = TStep::Done;
  // FWeLeft makes ReceiveInto ignore what arrives afterwards instead of failing the session.
  FWeLeft = true;
  WipeSecrets();
  std::string().swap(FIn);
  return final;
}

}  // namespace proto
