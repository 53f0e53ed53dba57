// Frames after the handshake: lines of any text and length, and every way a frame can be
// wrong: changed, cut, reordered, replayed, dropped, a length out of range, a FINAL with text or
// a second one, bytes after FINAL. Frames of other tags come from a peer of bare libsodium calls.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "session_fixture.h"

namespace {

// libsodium's secretstream tags. A frame under any other tag is refused by the session.
constexpr unsigned char TagMessage = crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
constexpr unsigned char TagFinal = crypto_secretstream_xchacha20poly1305_TAG_FINAL;

// Each test starts from a pair whose handshake has already succeeded. SetUp aborts the test if it
// fails.
class SecureFrames : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(w.Handshake()); }

  // A's frames for Texts, sealed in turn.
  std::vector<std::string> FromA(const Lines& Texts) {
    // Each Seal moves A's stream on by one, so the frames must be opened in the same order as
    // Texts.
    std::vector<std::string> frames;
    for (const auto& text : Texts) frames.push_back(w.A.Seal(text));
    return frames;
  }

  TWired w;
};

// All 256 byte values in ascending order, NUL and high bytes included.
std::string AllBytes() {
  std::string s;
  for (int c = 0; c < 256; ++c) s += static_cast<char>(c);
  return s;
}

// The texts run from empty to MAX_LINE bytes and arrive in one read. All of them open, and B stays
// Open.
TEST_F(SecureFrames, LinesOfAnyTextAndLengthOpenInOrder) {
  const Lines texts = {"",         "< ann >: x",           "**** ann has entered the chat.",
                       AllBytes(), std::string(1000, 'w'), std::string(proto::MAX_LINE, 'm')};
  std::string all;
  for (const auto& frame : FromA(texts)) all += frame;
  EXPECT_EQ(w.B.Receive(all).Lines, texts);
  EXPECT_EQ(w.B.State(), TState::Open);
}

TEST_F(SecureFrames, FramesSplitAtEveryPoint) {
  const Lines texts = {"< ann >: one", "", "< ann >: three"};
  std::string all;
  for (const auto& frame : FromA(texts)) all += frame;
  // A cut of 0 or of all.size() leaves one of the two reads empty. Each round handshakes a fresh
  // pair, because B's stream state cannot be rewound. Its frames have the same sizes as those in
  // all.
  for (std::size_t cut = 0; cut <= all.size(); ++cut) {
    TWired fresh;
    ASSERT_TRUE(fresh.Handshake());
    std::string bytes;
    for (const auto& text : texts) bytes += fresh.A.Seal(text);
    Lines got = fresh.B.Receive(bytes.substr(0, cut)).Lines;
    for (auto& line : fresh.B.Receive(bytes.substr(cut)).Lines) got.push_back(line);
    EXPECT_EQ(got, texts) << cut;
  }
}

// Any byte of the sealed part changed: the frame fails, shows nothing, and so does what follows.
TEST_F(SecureFrames, ChangedFrameFails) {
  const std::size_t frameSize = w.A.Seal("< ann >: a line").size();
  // Only bytes past the head are flipped, one bit chosen by at % 8; changed lengths are tested
  // separately. The following good frame is sent as well, to show that nothing after a failed
  // frame is shown.
  for (std::size_t at = TSecureSession::FrameHeadBytes; at < frameSize; ++at) {
    TWired fresh;
    ASSERT_TRUE(fresh.Handshake());
    std::string frame = fresh.A.Seal("< ann >: a line");
    frame[at] ^= static_cast<char>(1 << (at % 8));
    const auto out = fresh.B.Receive(frame + fresh.A.Seal("< ann >: next"));
    EXPECT_TRUE(out.Lines.empty()) << at;
    EXPECT_EQ(fresh.B.Failure(), TFailure::BadMessage) << at;
  }
}

TEST_F(SecureFrames, LengthOutOfRangeFailsAtItsHead) {
  // Each of these lengths fails from the head alone, before any of the frame's body has arrived.
  for (std::size_t n :
       {std::size_t{0}, std::size_t{16}, TSecureSession::MaxFrame + 1, std::size_t{0xffffffff}}) {
    TWired fresh;
    ASSERT_TRUE(fresh.Handshake());
    fresh.B.Receive(TBareResponder::Head(n));
    EXPECT_EQ(fresh.B.Failure(), TFailure::BadMessage) << n;
  }
}

TEST_F(SecureFrames, LengthChangedInRangeFails) {
  const std::string frame = w.A.Seal("< ann >: a line");
  // The head takes 4 bytes, so n is the frame's length without it.
  const std::size_t n = frame.size() - 4;
  // One byte short: the pull over the shorter frame fails.
  w.B.Receive(TBareResponder::Head(n - 1) + frame.substr(4, n - 1));
  EXPECT_EQ(w.B.Failure(), TFailure::BadMessage);
  // One byte long: the frame takes the first byte of the next one and fails.
  TWired other;
  ASSERT_TRUE(other.Handshake());
  const std::string first = other.A.Seal("< ann >: a line");
  const std::string next = other.A.Seal("< ann >: next");
  // With a length one too large, the frame swallows the next frame's first byte, and neither line
  // is shown.
  const auto out = other.B.Receive(TBareResponder::Head(n + 1) + first.substr(4) + next);
  EXPECT_TRUE(out.Lines.empty());
  EXPECT_EQ(other.B.Failure(), TFailure::BadMessage);
}

// A cut frame only waits: the connection's end without FINAL is what says it was cut.
TEST_F(SecureFrames, CutFrameWaits) {
  // The second frame is missing only its last byte.
  const auto frames = FromA({"< ann >: whole", "< ann >: cut short"});
  const auto out = w.B.Receive(frames[0] + frames[1].substr(0, frames[1].size() - 1));
  EXPECT_EQ(out.Lines, Lines{"< ann >: whole"});
  EXPECT_EQ(w.B.State(), TState::Open);
  EXPECT_EQ(w.B.Failure(), TFailure::None);
}

// Once a frame arrives out of order, B fails. Only the lines before that frame are shown, and any
// later frame shows nothing.
TEST_F(SecureFrames, ReorderedReplayedOrDroppedFramesFail) {
  const Lines texts = {"< ann >: zero", "< ann >: one", "< ann >: two"};
  const struct {
    const char* What;
    std::vector<int> Order;
    Lines Shown;
  } cases[] = {
      {"swapped", {1, 0, 2}, {}},
      {"replayed", {0, 0, 1}, {texts[0]}},
      {"replayed later", {0, 1, 0}, {texts[0], texts[1]}},
      {"dropped", {0, 2}, {texts[0]}},
      {"first dropped", {1, 2}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TWired fresh;
    ASSERT_TRUE(fresh.Handshake());
    std::vector<std::string> frames;
    for (const auto& text : texts) frames.push_back(fresh.A.Seal(text));
    Lines shown;
    // Each frame is delivered in a read of its own.
    for (int i : c.Order)
      for (auto& line : fresh.B.Receive(frames[static_cast<std::size_t>(i)]).Lines)
        shown.push_back(line);
    EXPECT_EQ(shown, c.Shown);
    EXPECT_EQ(fresh.B.Failure(), TFailure::BadMessage);
  }
}

TEST_F(SecureFrames, LeavingEndsCleanlyAndNothingMayFollow) {
  // FINAL is a 4-byte head plus MinFrame. A second Leave gives nothing more, and Seal after
  // leaving throws.
  const std::string final = w.A.Leave();
  EXPECT_EQ(final.size(), 4 + TSecureSession::MinFrame);
  EXPECT_EQ(w.A.State(), TState::Left);
  EXPECT_THROW(w.A.Seal("< ann >: after"), std::logic_error);
  EXPECT_EQ(w.A.Leave(), "");
  // What comes after one's own FINAL is not read any more.
  EXPECT_TRUE(w.A.Receive(w.B.Seal("< bob >: late")).Lines.empty());
  EXPECT_EQ(w.A.Failure(), TFailure::None);

  using TPieces = std::vector<std::string>;
  // Each case cuts the line and the FINAL into reads in its own way, and B receives the reads in
  // turn.
  const struct {
    const char* What;
    TPieces (*Pieces)(const std::string& Line, const std::string& Final);
    TFailure Expected;
  } cases[] = {
      {"FINAL after a line",
       [](const std::string& l, const std::string& f) { return TPieces{l + f}; }, TFailure::None},
      {"a second FINAL",
       [](const std::string& l, const std::string& f) {
         return TPieces{l + f, f};
       },
       TFailure::BadMessage},
      {"a byte after FINAL, same piece",
       [](const std::string& l, const std::string& f) { return TPieces{l + f + "x"}; },
       TFailure::BadMessage},
      {"a byte after FINAL, next piece",
       [](const std::string& l, const std::string& f) {
         return TPieces{l + f, "x"};
       },
       TFailure::BadMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TWired fresh;
    ASSERT_TRUE(fresh.Handshake());
    const std::string sealed = fresh.A.Seal("< ann >: bye");
    Lines shown;
    // Leave is called after Seal, so in A's stream the FINAL comes after the line.
    for (const auto& piece : c.Pieces(sealed, fresh.A.Leave()))
      for (auto& text : fresh.B.Receive(piece).Lines) shown.push_back(text);
    // In every case the line before the FINAL is shown, even when what follows it fails.
    EXPECT_EQ(shown, Lines{"< ann >: bye"});
    // A clean FINAL leaves B in the Left state, and any failure leaves it Failed.
    EXPECT_EQ(fresh.B.State(), c.Expected == TFailure::None ? TState::Left : TState::Failed);
    EXPECT_EQ(fresh.B.Failure(), c.Expected);
  }
}

// The oversized line throws without sealing anything. The next seal still opens at B, which shows
// that A's stream did not move.
TEST_F(SecureFrames, LinesLongerThanAFrameAreNotSealed) {
  EXPECT_THROW(w.A.Seal(std::string(proto::MAX_LINE + 1, 'x')), std::length_error);
  EXPECT_EQ(w.B.Receive(w.A.Seal("< ann >: still open")).Lines, Lines{"< ann >: still open"});
}

// Against frames sealed and opened by libsodium called bare, on the vector run's keys.
TEST(SecureFramesBare, InitiatorFramesOpenBare) {
  // b.A is our session, and b seals and opens its frames with bare libsodium calls.
  TBareResponder b;
  std::string text;
  // The tag starts at 0xff, so the checks below show that Pull wrote it.
  unsigned char tag = 0xff;
  ASSERT_TRUE(b.Pull(b.A.Seal("**** ann has entered the chat."), text, tag));
  EXPECT_EQ(text, "**** ann has entered the chat.");
  EXPECT_EQ(tag, TagMessage);
  // Our FINAL opens to empty text under the FINAL tag.
  ASSERT_TRUE(b.Pull(b.A.Leave(), text, tag));
  EXPECT_EQ(text, "");
  EXPECT_EQ(tag, TagFinal);
}

TEST(SecureFramesBare, OnlyMessagesAndAnEmptyFinalAreAccepted) {
  const struct {
    const char* What;
    std::string Text;
    unsigned char Tag;
    TState Expected;
  } cases[] = {
      {"a line", "< bob >: hi", TagMessage, TState::Open},
      {"an empty line", "", TagMessage, TState::Open},
      {"the largest line", std::string(proto::MAX_LINE, 'z'), TagMessage, TState::Open},
      {"an empty FINAL", "", TagFinal, TState::Left},
      {"a FINAL with text", "< bob >: hidden", TagFinal, TState::Failed},
      {"the PUSH tag", "< bob >: hi", crypto_secretstream_xchacha20poly1305_TAG_PUSH,
       TState::Failed},
      {"the REKEY tag", "< bob >: hi", crypto_secretstream_xchacha20poly1305_TAG_REKEY,
       TState::Failed},
  };
  // Each case runs on a fresh peer, so one case's failure does not carry into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TBareResponder b;
    const auto out = b.A.Receive(b.Push(c.Text, c.Tag));
    // A line is shown only while the session stays Open. An accepted FINAL and a refused frame
    // both show nothing.
    EXPECT_EQ(out.Lines, c.Expected == TState::Open ? Lines{c.Text} : Lines{});
    EXPECT_EQ(b.A.State(), c.Expected);
    EXPECT_EQ(b.A.Failure(), c.Expected == TState::Failed ? TFailure::BadMessage : TFailure::None);
  }
}

// The first empty FINAL is accepted, and a second FINAL fails.
TEST(SecureFramesBare, SecondFinalFails) {
  TBareResponder b;
  b.A.Receive(b.Push("", TagFinal));
  ASSERT_EQ(b.A.State(), TState::Left);
  b.A.Receive(b.Push("", TagFinal));
  EXPECT_EQ(b.A.Failure(), TFailure::BadMessage);
}

}  // namespace
