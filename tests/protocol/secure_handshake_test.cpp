// The handshake between two sessions: both roles, another password, messages split anywhere and
// joined with the first frame, a reply that is not the secure channel's, invalid shares, and the
// calls that are not allowed.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "session_fixture.h"
#include "vector_file.h"

namespace {

TEST(SecureHandshake, BothSidesOpenWithTheSameCheckCode) {
  TWired w;
  EXPECT_EQ(w.A.State(), TState::Handshake);
  EXPECT_EQ(w.A.CheckCode(), "");
  const std::string msg1 = w.A.Hello();
  EXPECT_EQ(msg1.size(), TSecureSession::Msg1Bytes);
  const auto msg2 = w.B.Receive(msg1);
  EXPECT_EQ(msg2.Send.size(), TSecureSession::Msg2Bytes);
  EXPECT_FALSE(msg2.Established);
  EXPECT_EQ(w.B.State(), TState::Handshake);
  EXPECT_EQ(w.B.CheckCode(), "");
  const auto msg3 = w.A.Receive(msg2.Send);
  EXPECT_EQ(msg3.Send.size(), TSecureSession::Msg3Bytes);
  EXPECT_TRUE(msg3.Established);
  EXPECT_EQ(w.A.State(), TState::Open);
  const auto last = w.B.Receive(msg3.Send);
  EXPECT_TRUE(last.Established);
  EXPECT_TRUE(last.Send.empty());
  EXPECT_EQ(w.B.State(), TState::Open);

  const std::string code = w.A.CheckCode();
  ASSERT_EQ(code.size(), 9u);
  for (std::size_t i = 0; i < code.size(); ++i)
    EXPECT_TRUE(i == 4 ? code[i] == ' ' : code[i] >= '0' && code[i] <= '9') << code;
  EXPECT_EQ(w.A.CheckCode(), w.B.CheckCode());
  EXPECT_EQ(w.A.Failure(), TFailure::None);

  EXPECT_EQ(w.B.Receive(w.A.Seal("**** ann has entered the chat.")).Lines,
            Lines{"**** ann has entered the chat."});
  EXPECT_EQ(w.A.Receive(w.B.Seal("< bob >: hi")).Lines, Lines{"< bob >: hi"});
}

TEST(SecureHandshake, EveryRunHasItsOwnKeys) {
  TWired first, second;
  ASSERT_TRUE(first.Handshake());
  ASSERT_TRUE(second.Handshake());
  // Frames of one run do not open in the other (a check code may agree by chance, keys not).
  second.B.Receive(first.A.Seal("< ann >: x"));
  EXPECT_EQ(second.B.Failure(), TFailure::BadMessage);
}

TEST(SecureHandshake, PasswordTypedComposedOrDecomposedIsTheSame) {
  TWired w("Schl\xc3\xbcssel", "Schlu\xcc\x88ssel");
  EXPECT_TRUE(w.Handshake());
}

TEST(SecureHandshake, AnotherPasswordIsFoundByTheInitiatorInTb) {
  for (const auto& [a, b] :
       {std::pair{"harbor lights", "harbor light"}, std::pair{"harbor lights", "Harbor lights"},
        std::pair{"k", "harbor lights"}}) {
    SCOPED_TRACE(std::string(a) + " / " + b);
    TWired w(a, b);
    const auto msg2 = w.B.Receive(w.A.Hello());
    ASSERT_EQ(msg2.Send.size(), TSecureSession::Msg2Bytes);
    const auto reply = w.A.Receive(msg2.Send);
    EXPECT_TRUE(reply.Send.empty());
    EXPECT_FALSE(reply.Established);
    EXPECT_EQ(w.A.State(), TState::Failed);
    EXPECT_EQ(w.A.Failure(), TFailure::WrongPassword);
    EXPECT_EQ(w.A.CheckCode(), "");
  }
}

// The responder's side: a Ta that is not the one its MSG2 calls for, and a changed ha.
TEST(SecureHandshake, ResponderChecksMsg3) {
  TWired earlier;
  ASSERT_TRUE(earlier.Handshake());
  const std::string earlierMsg3 = [] {
    TWired run;
    const auto msg2 = run.B.Receive(run.A.Hello());
    return run.A.Receive(msg2.Send).Send;
  }();
  const struct {
    const char* What;
    std::string (*Change)(std::string Msg3, const std::string& Earlier);
    TFailure Expected;
  } cases[] = {
      {"first byte of Ta changed",
       [](std::string m, const std::string&) {
         m[0] ^= 1;
         return m;
       },
       TFailure::WrongPassword},
      {"last byte of Ta changed",
       [](std::string m, const std::string&) {
         m[63] ^= '\x80';
         return m;
       },
       TFailure::WrongPassword},
      {"the MSG3 of another run", [](std::string, const std::string& e) { return e; },
       TFailure::WrongPassword},
      // The tag holds, so the stream opens; its first frame cannot.
      {"ha changed",
       [](std::string m, const std::string&) {
         m[70] ^= 4;
         return m;
       },
       TFailure::BadMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TWired w;
    const auto msg3 = w.A.Receive(w.B.Receive(w.A.Hello()).Send);
    ASSERT_TRUE(msg3.Established);
    const auto out = w.B.Receive(c.Change(msg3.Send, earlierMsg3) + w.A.Seal("< ann >: hi"));
    EXPECT_TRUE(out.Lines.empty());
    EXPECT_EQ(out.Established, c.Expected == TFailure::BadMessage);
    EXPECT_EQ(w.B.State(), TState::Failed);
    EXPECT_EQ(w.B.Failure(), c.Expected);
    EXPECT_EQ(w.B.CheckCode().empty(), c.Expected == TFailure::WrongPassword);
  }
}

// Each handshake message cut in two anywhere, and MSG3 joined with A's first frame: the answer
// comes once, in the piece that completes its message, and the line in the piece that completes
// its frame.
TEST(SecureHandshake, MessagesSplitAtEveryPoint) {
  for (std::size_t cut = 0; cut <= TSecureSession::Msg1Bytes; ++cut) {
    TWired w;
    const std::string msg1 = w.A.Hello();
    const auto first = w.B.Receive(msg1.substr(0, cut));
    const auto second = w.B.Receive(msg1.substr(cut));
    EXPECT_EQ(first.Send.size() + second.Send.size(), TSecureSession::Msg2Bytes) << cut;
    ASSERT_TRUE(w.A.Receive(first.Send + second.Send).Established) << cut;
  }
  for (std::size_t cut = 0; cut <= TSecureSession::Msg2Bytes; ++cut) {
    TWired w;
    const std::string msg2 = w.B.Receive(w.A.Hello()).Send;
    const auto first = w.A.Receive(msg2.substr(0, cut));
    const auto second = w.A.Receive(msg2.substr(cut));
    EXPECT_EQ(first.Established, cut == msg2.size()) << cut;
    EXPECT_TRUE(first.Established || second.Established) << cut;
    ASSERT_TRUE(w.B.Receive(first.Send + second.Send).Established) << cut;
  }
  const std::string join = "**** ann has entered the chat.";
  for (std::size_t cut = 0;; ++cut) {
    TWired w;
    const std::string msg3 = w.A.Receive(w.B.Receive(w.A.Hello()).Send).Send;
    const std::string bytes = msg3 + w.A.Seal(join);
    if (cut > bytes.size()) break;
    const auto first = w.B.Receive(bytes.substr(0, cut));
    const auto second = w.B.Receive(bytes.substr(cut));
    EXPECT_EQ(first.Established, cut >= TSecureSession::Msg3Bytes) << cut;
    EXPECT_NE(first.Established, second.Established) << cut;
    EXPECT_EQ(first.Lines, cut == bytes.size() ? Lines{join} : Lines{}) << cut;
    EXPECT_EQ(second.Lines, cut == bytes.size() ? Lines{} : Lines{join}) << cut;
    EXPECT_EQ(w.B.State(), TState::Open) << cut;
  }
}

TEST(SecureHandshake, OneByteAtATimeBothWays) {
  TWired w;
  std::string toB = w.A.Hello(), toA;
  auto feed = [](TSecureSession& S, const std::string& Bytes, Lines& Got) {
    std::string send;
    for (char c : Bytes) {
      auto out = S.Receive(std::string_view(&c, 1));
      send += out.Send;
      for (auto& line : out.Lines) Got.push_back(line);
    }
    return send;
  };
  Lines atA, atB;
  toA = feed(w.B, toB, atB);
  toB = feed(w.A, toA, atA);
  ASSERT_EQ(w.A.State(), TState::Open);
  toB += w.A.Seal("**** ann has entered the chat.");
  toB += w.A.Seal("< ann >: one");
  toB += w.A.Leave();
  EXPECT_EQ(feed(w.B, toB, atB), "");
  EXPECT_EQ(atB, (Lines{"**** ann has entered the chat.", "< ann >: one"}));
  EXPECT_EQ(w.B.State(), TState::Left);
  EXPECT_EQ(w.B.Failure(), TFailure::None);
}

// The connector sent MSG1; a reply that does not begin with HEADER is refused at its first byte
// that differs, whatever follows.
TEST(SecureHandshake, InitiatorRefusesAReplyWithoutHeader) {
  const struct {
    const char* What;
    std::string Reply;
    TState Expected;
  } cases[] = {
      {"an old listener's first characters", "Ab+-", TState::Failed},
      {"a byte of neither kind", "\x01", TState::Failed},
      {"a zero byte, then not NVK", std::string("\0X", 2), TState::Failed},
      {"another version", std::string("\0NVK\x02", 5) + std::string(120, 'x'), TState::Failed},
      {"HEADER so far", std::string("\0NV", 3), TState::Handshake},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TSecureSession a(TSecureRole::Initiator, SharedPassword);
    a.Hello();
    const auto out = a.Receive(c.Reply);
    EXPECT_TRUE(out.Send.empty());
    EXPECT_EQ(a.State(), c.Expected);
    EXPECT_EQ(a.Failure(), c.Expected == TState::Failed ? TFailure::NotSecure : TFailure::None);
  }
}

TEST(SecureHandshake, ResponderRefusesAnMsg1WithoutHeader) {
  for (const std::string& msg1 : {std::string("\0NVK\x02", 5) + std::string(48, 'x'),
                                  std::string("\0Z", 2), std::string("\0NVK\x01", 5).substr(1)}) {
    SCOPED_TRACE(ToLowerHex(msg1));
    TSecureSession b(TSecureRole::Responder, SharedPassword);
    EXPECT_TRUE(b.Receive(msg1).Send.empty());
    EXPECT_EQ(b.Failure(), TFailure::BadMessage);
  }
}

// Shares that do not decode, or that are the identity, from the draft's vectors.
TEST(SecureHandshake, InvalidSharesEndTheHandshake) {
  TVectorFile cpace(CPACE_VECTORS_FILE, " = ", TVectorFile::Some);
  for (const std::string& share :
       {cpace.Bytes("invalid Y1"), cpace.Bytes("invalid Y2 (identity)")}) {
    SCOPED_TRACE(ToLowerHex(share));
    TWired w;
    const std::string msg1 = w.A.Hello();
    const auto out = w.B.Receive(msg1.substr(0, 21) + share);
    EXPECT_TRUE(out.Send.empty());
    EXPECT_EQ(w.B.Failure(), TFailure::BadMessage);

    TWired v;
    const std::string msg2 = v.B.Receive(v.A.Hello()).Send;
    const auto reply = v.A.Receive(msg2.substr(0, 5) + share + msg2.substr(37));
    EXPECT_TRUE(reply.Send.empty());
    EXPECT_EQ(v.A.Failure(), TFailure::BadMessage);
  }
}

TEST(SecureHandshake, CallsOutOfTurnAreRefused) {
  EXPECT_THROW(TSecureSession(TSecureRole::Initiator, ""), std::invalid_argument);
  EXPECT_THROW(TSecureSession(TSecureRole::Responder, "not \xff UTF-8"), std::invalid_argument);
  TWired w;
  EXPECT_THROW(w.B.Hello(), std::logic_error);
  EXPECT_THROW(w.A.Receive("x"), std::logic_error);
  EXPECT_THROW(w.A.Seal("< ann >: too early"), std::logic_error);
  EXPECT_EQ(w.A.Leave(), "");
  const std::string msg1 = w.A.Hello();
  EXPECT_THROW(w.A.Hello(), std::logic_error);
  EXPECT_EQ(w.A.State(), TState::Handshake);
  EXPECT_THROW(w.B.Seal("< bob >: too early"), std::logic_error);
}

// A failed session stays failed and takes nothing more.
TEST(SecureHandshake, AfterAFailureNothingMoreIsTaken) {
  TWired w("harbor lights", "other");
  w.A.Receive(w.B.Receive(w.A.Hello()).Send);
  ASSERT_EQ(w.A.Failure(), TFailure::WrongPassword);
  const auto out = w.A.Receive(std::string(200, '\0'));
  EXPECT_TRUE(out.Send.empty() && out.Lines.empty() && !out.Established);
  EXPECT_EQ(w.A.Failure(), TFailure::WrongPassword);
  EXPECT_EQ(w.A.Leave(), "");
  EXPECT_THROW(w.A.Seal("< ann >: x"), std::logic_error);
}

}  // namespace
