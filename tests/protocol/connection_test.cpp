// The per-connection object: how a new connection chooses between the secure channel and the old
// wire, what each side shows and sends on the way, and the listener's wait after failures. Two
// connections are wired together in memory on a clock of the test's own; an old peer is played
// with the old wire's own sealing, as the old program sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/connection.h"
#include "tests/support/protocol_fixture.h"

namespace {

using namespace std::chrono_literals;
using Kind = TChannelKind;

// The texts of a step's lines.
Lines Texts(const TStep& Step) {
  Lines texts;
  for (const auto& line : Step.Lines) texts.push_back(line.Text);
  return texts;
}
bool HasNote(const TStep& Step, const std::string& Prefix) {
  for (const auto& line : Step.Lines)
    if (line.Kind == TShown::TKind::Note && line.Text.starts_with(Prefix)) return true;
  return false;
}

const std::string kOldChosen =
    "*** Old protocol: lines are weakly encrypted and can be changed on the way.";
const std::string kSecureChosen =
    "*** Secure connection: the password matched; lines are encrypted and authenticated. Check "
    "code: ";

class ConnectionTest : public ProtocolTest {
 protected:
  TTime now = TTime{} + 1000s;
  THandshakeGate gate;
  TBlowfish connectorBlow{nullptr}, listenerBlow{nullptr};

  TConnection Connector(TConnectionSettings Settings = {}) {
    return TConnection(TSide::Connector, connectorBlow, "host.example", Settings);
  }
  // Runs Tick on C once its deadline has come, moving the clock there.
  TStep TickAtDeadline(TConnection& C, const std::string& Key) {
    EXPECT_TRUE(C.Deadline().has_value());
    if (C.Deadline()) now = std::max(now, *C.Deadline());
    return C.Tick(Key, now);
  }
};

// Two new copies: the connector waits a second for an old listener, then speaks the secure
// channel; both show the same check code, and lines travel as frames.
TEST_F(ConnectionTest, TwoNewCopiesSpeakTheSecureChannel) {
  TConnection a(TSide::Connector, connectorBlow, "host.example");
  TConnection b(TSide::Listener, listenerBlow, "10.0.0.1", {}, &gate);
  EXPECT_TRUE(b.Open(Password, "bob", now).Send.empty()) << "the listener waits for the connector";
  EXPECT_TRUE(a.Open(Password, "ann", now).Send.empty()) << "an old listener would speak first";
  EXPECT_EQ(*a.Deadline(), now + 1s);
  TStep hello = TickAtDeadline(a, Password);
  ASSERT_EQ(hello.Send.size(), 53u);
  EXPECT_EQ(hello.Send[0], '\0');

  TStep msg2 = b.Receive(hello.Send, Password, now);
  ASSERT_EQ(msg2.Send.size(), 125u);
  TStep msg3 = a.Receive(msg2.Send, Password, now);
  EXPECT_EQ(msg3.Chosen, Kind::Secure);
  ASSERT_EQ(msg3.Lines.size(), 1u);
  const std::string code = msg3.Lines[0].Text.substr(kSecureChosen.size());
  EXPECT_TRUE(msg3.Lines[0].Text.starts_with(kSecureChosen));
  EXPECT_EQ(code.size(), 9u);
  TStep joined = b.Receive(msg3.Send, Password, now);
  EXPECT_EQ(joined.Chosen, Kind::Secure);
  EXPECT_EQ(Texts(joined), (Lines{kSecureChosen + code, "**** ann has entered the chat."}));
  TStep bJoin = a.Receive(joined.Send, Password, now);
  EXPECT_EQ(Texts(bJoin), Lines{"**** bob has entered the chat."});
  EXPECT_EQ(a.Kind(), Kind::Secure);
  EXPECT_EQ(b.Kind(), Kind::Secure);
  EXPECT_FALSE(a.Deadline().has_value());

  // Lines both ways; nothing of them, nor of the password, goes as old-wire text.
  TStep line = a.SendLine(ChatLine("ann", "hello"), Password, now);
  EXPECT_EQ(line.Send.find(Seal(ChatLine("ann", "hello"))), std::string::npos);
  EXPECT_EQ(Texts(b.Receive(line.Send, Password, now)), Lines{ChatLine("ann", "hello")});
  EXPECT_EQ(Texts(a.Receive(b.SendLine(ChatLine("bob", "hi"), Password, now).Send, Password, now)),
            Lines{ChatLine("bob", "hi")});
  EXPECT_FALSE(connectorBlow.HasKey());
  EXPECT_FALSE(listenerBlow.HasKey());

  // Leaving on purpose: the clean close, then the other side says so when the connection ends.
  TStep leave = a.Leave();
  ASSERT_FALSE(leave.Send.empty());
  EXPECT_TRUE(b.Receive(leave.Send, Password, now).Close);
  EXPECT_EQ(Texts(b.Ended(now)), Lines{"*** The other side left."});
  EXPECT_EQ(Texts(a.Ended(now)), Lines{});
}

TEST_F(ConnectionTest, ASecureConnectionThatEndsWithoutItsCleanCloseWasCut) {
  TConnection a(TSide::Connector, connectorBlow, "h", {.SecureOnly = true});
  TConnection b(TSide::Listener, listenerBlow, "10.0.0.1", {}, &gate);
  b.Open(Password, "bob", now);
  TStep hello = a.Open(Password, "ann", now);
  ASSERT_EQ(hello.Send.size(), 53u) << "secure peers only: no wait for an old listener";
  b.Receive(a.Receive(b.Receive(hello.Send, Password, now).Send, Password, now).Send, Password,
            now);
  ASSERT_EQ(b.Kind(), Kind::Secure);
  EXPECT_EQ(Texts(b.Ended(now)), Lines{"*** The connection was cut; lines sent last may be lost."});
}

// An old listener announces itself as it accepts: the connector answers on the old wire, with
// its own join announcement, as old copies do.
TEST_F(ConnectionTest, AnOldListenerIsAnsweredOnTheOldWire) {
  TConnection a(TSide::Connector, connectorBlow, "old.example");
  EXPECT_TRUE(a.Open(Password, "ann", now).Send.empty());
  TStep step = a.Receive(Seal(JoinAnnouncement("old")), Password, now + 200ms);
  EXPECT_EQ(step.Chosen, Kind::OldWire);
  EXPECT_EQ(Texts(step), (Lines{kOldChosen, "**** old has entered the chat."}));
  EXPECT_EQ(step.Send, Seal(JoinAnnouncement("ann")));
  EXPECT_EQ(a.SendLine(ChatLine("ann", "hi"), Password, now).Send, Seal(ChatLine("ann", "hi")));
  EXPECT_FALSE(a.Deadline().has_value());
}

// An old connector announces itself as it connects: once that first message has opened, the
// listener answers with its own old join announcement; before, it sends nothing at all.
TEST_F(ConnectionTest, AnOldConnectorIsAnsweredOnceItsFirstMessageOpens) {
  TConnection b(TSide::Listener, listenerBlow, "10.0.0.9", {}, &gate);
  EXPECT_TRUE(b.Open(Password, "bob", now).Send.empty());
  EXPECT_TRUE(b.SendLine(ChatLine("bob", "early"), Password, now).Send.empty());
  const std::string join = Seal(JoinAnnouncement("old"));
  EXPECT_TRUE(b.Receive(join.substr(0, 20), Password, now).Send.empty());
  TStep step = b.Receive(join.substr(20), Password, now);
  EXPECT_EQ(step.Chosen, Kind::OldWire);
  EXPECT_EQ(Texts(step), (Lines{kOldChosen, "**** old has entered the chat."}));
  EXPECT_EQ(step.Send, Seal(JoinAnnouncement("bob")) + Seal(ChatLine("bob", "early")))
      << "a line typed before goes after the announcement";
  EXPECT_EQ(gate.Failures(), 0u);
}

// The choice on a new connection, for every kind of other side: what is shown, and that the
// connection closes where it must.
TEST_F(ConnectionTest, TheChoiceOnANewConnection) {
  struct Case {
    const char* name;
    TSide side;
    bool secureOnly;
    std::string firstBytes;  // what the other side sends first
    std::string note;        // the last line shown
    bool closes;
  };
  const std::string oldJoin = Seal(JoinAnnouncement("old"));
  const std::string strangerJoin = Seal(JoinAnnouncement("old"), "another password");
  const Case cases[] = {
      {"old listener, secure peers only", TSide::Connector, true, oldJoin,
       "*** The other side runs an old version; secure peers only is on. Closed.", true},
      {"old connector, secure peers only", TSide::Listener, true, oldJoin,
       "*** 10.0.0.9 runs an old version; secure peers only is on. Closed.", true},
      {"a first byte of neither kind, to a listener", TSide::Listener, false, "\x16\x03\x01",
       "*** 10.0.0.9 does not speak Nuvak. Closed.", true},
      {"a first byte of neither kind, to a connector", TSide::Connector, false, "\r\n",
       "*** 10.0.0.9 does not speak Nuvak. Closed.", true},
      {"another program's text that begins in the alphabet", TSide::Listener, false,
       "GET / HTTP/1.0\r\n",
       "*** 10.0.0.9 did not prove the password; the next connector is answered in 2 s.", true},
      {"a listener that speaks the handshake first", TSide::Connector, false,
       std::string("\0NVK\1", 5), "*** 10.0.0.9 does not speak Nuvak. Closed.", true},
      {"an old connector's first message that does not open", TSide::Listener, false, strangerJoin,
       "*** 10.0.0.9 did not prove the password; the next connector is answered in 2 s.", true},
      {"an old listener with another password", TSide::Connector, false, strangerJoin,
       "*** The other side's password is different. Closed.", true},
  };
  for (const Case& c : cases) {
    THandshakeGate own;
    TBlowfish blow(nullptr);
    TConnection x(c.side, blow, "10.0.0.9", {.SecureOnly = c.secureOnly}, &own);
    TStep opened = x.Open(Password, "me", now);
    TStep step = x.Receive(c.firstBytes, Password, now);
    ASSERT_FALSE(step.Lines.empty()) << c.name;
    EXPECT_EQ(step.Lines.back().Text, c.note) << c.name;
    EXPECT_EQ(step.Close, c.closes) << c.name;
    EXPECT_EQ(x.Kind(), Kind::Undecided) << c.name;
    // Nothing sealed under the password went to a side that did not prove it.
    EXPECT_EQ(step.Send.find(Seal(JoinAnnouncement("me"))), std::string::npos) << c.name;
    if (c.side == TSide::Listener) {
      EXPECT_TRUE(opened.Send.empty() && step.Send.empty()) << c.name;
    }
  }
}

// A connector that stays silent gets nothing, and goes after 30 s.
TEST_F(ConnectionTest, ASilentConnectorGetsNothingAndGoesAfterThirtySeconds) {
  TConnection b(TSide::Listener, listenerBlow, "10.0.0.9", {}, &gate);
  EXPECT_TRUE(b.Open(Password, "bob", now).Send.empty());
  EXPECT_EQ(*b.Deadline(), now + 30s);
  TStep step = TickAtDeadline(b, Password);
  EXPECT_TRUE(step.Send.empty());
  EXPECT_EQ(Texts(step), Lines{"*** No secure answer within 30 s. Closed."});
  EXPECT_TRUE(step.Close);
  EXPECT_FALSE(b.Deadline().has_value());
}

// An old listener that answers only after the first handshake message: once MSG1 is sent, the
// connector never changes format.
TEST_F(ConnectionTest, AnOldListenerThatAnswersAfterTheHandshakeBegan) {
  TConnection a(TSide::Connector, connectorBlow, "old.example");
  a.Open(Password, "ann", now);
  ASSERT_EQ(TickAtDeadline(a, Password).Send.size(), 53u);
  TStep step = a.Receive(Seal(JoinAnnouncement("old")), Password, now);
  EXPECT_EQ(Texts(step),
            Lines{"*** The other side did not answer securely; it may be an old version. Closed."});
  EXPECT_TRUE(step.Close);
  EXPECT_TRUE(step.Send.empty());
}

// Another password: each side says so in its own words, and the listener waits before it
// answers the next connector, longer after each failure.
TEST_F(ConnectionTest, AnotherPasswordAndTheWaitAfterFailures) {
  for (int failure = 1; failure <= 3; ++failure) {
    TBlowfish blowA(nullptr), blowB(nullptr);
    TConnection a(TSide::Connector, blowA, "host", {.SecureOnly = true});
    TConnection b(TSide::Listener, blowB, "10.0.0.9", {}, &gate);
    b.Open(Password, "bob", now);
    TStep hello = a.Open("a guess", "eve", now);
    TStep msg2 = b.Receive(hello.Send, Password, now);
    if (failure > 1) {
      // Not answered before the wait after the last failure is over.
      ASSERT_TRUE(msg2.Send.empty()) << failure;
      ASSERT_TRUE(b.Deadline().has_value());
      while (msg2.Send.empty() && b.Deadline()) msg2 = TickAtDeadline(b, Password);
    }
    ASSERT_EQ(msg2.Send.size(), 125u) << failure;
    TStep refused = a.Receive(msg2.Send, "a guess", now);
    EXPECT_EQ(Texts(refused), Lines{"*** The other side's password is different. Closed."});
    EXPECT_TRUE(refused.Close);
    // The connector learnt the answer from MSG2 alone and never confirms: that is a failure.
    TStep gone = b.Ended(now);
    const std::string wait = std::to_string(1 << failure);
    EXPECT_EQ(Texts(gone), Lines{"*** 10.0.0.9 did not prove the password; the next connector "
                                 "is answered in " +
                                 wait + " s."})
        << failure;
    EXPECT_EQ(gate.Failures(), static_cast<unsigned>(failure));
  }
}

TEST_F(ConnectionTest, AWrongConfirmationIsAFailureOfTheListenersOwn) {
  TConnection b(TSide::Listener, listenerBlow, "10.0.0.9", {}, &gate);
  TConnection a(TSide::Connector, connectorBlow, "host", {.SecureOnly = true});
  b.Open(Password, "bob", now);
  TStep msg2 = b.Receive(a.Open(Password, "ann", now).Send, Password, now);
  TStep msg3 = a.Receive(msg2.Send, Password, now);
  msg3.Send[10] ^= 1;  // Ta
  TStep step = b.Receive(msg3.Send, Password, now);
  EXPECT_EQ(Texts(step), Lines{"*** 10.0.0.9 did not prove the password; the next connector is "
                               "answered in 2 s."});
  EXPECT_TRUE(step.Close);
  EXPECT_EQ(b.Kind(), Kind::Undecided);
}

// One handshake at a time: a second connector's MSG1 waits while the first handshake runs.
TEST_F(ConnectionTest, OneHandshakeAtATime) {
  TBlowfish blows[4] = {TBlowfish(nullptr), TBlowfish(nullptr), TBlowfish(nullptr),
                        TBlowfish(nullptr)};
  TConnection a1(TSide::Connector, blows[0], "h", {.SecureOnly = true});
  TConnection a2(TSide::Connector, blows[1], "h", {.SecureOnly = true});
  TConnection b1(TSide::Listener, blows[2], "10.0.0.1", {}, &gate);
  TConnection b2(TSide::Listener, blows[3], "10.0.0.2", {}, &gate);
  b1.Open(Password, "bob", now);
  b2.Open(Password, "bob", now);
  TStep m2first = b1.Receive(a1.Open(Password, "ann", now).Send, Password, now);
  ASSERT_FALSE(m2first.Send.empty());
  TStep m2second = b2.Receive(a2.Open(Password, "cy", now).Send, Password, now);
  EXPECT_TRUE(m2second.Send.empty()) << "waits for the first handshake";
  EXPECT_TRUE(b2.Tick(Password, now + 300ms).Send.empty());
  b1.Receive(a1.Receive(m2first.Send, Password, now).Send, Password, now);
  ASSERT_EQ(b1.Kind(), Kind::Secure);
  now += 600ms;
  TStep later = b2.Tick(Password, now);
  EXPECT_EQ(later.Send.size(), 125u) << "answered once the first is over";
}

// Every handshake message split at every point, and the first frame in the same piece as the end
// of the handshake: the same lines come out.
TEST_F(ConnectionTest, HandshakeBytesSplitAnywhere) {
  for (std::size_t cut = 1; cut < 53 + 88; cut += 3) {
    THandshakeGate own;
    TBlowfish blowA(nullptr), blowB(nullptr);
    TConnection a(TSide::Connector, blowA, "h", {.SecureOnly = true});
    TConnection b(TSide::Listener, blowB, "10.0.0.1", {}, &own);
    b.Open(Password, "bob", now);
    std::string toB = a.Open(Password, "ann", now).Send;
    std::string toA;
    Lines atB;
    auto feedB = [&](const std::string& Bytes) {
      TStep s = b.Receive(Bytes, Password, now);
      toA += s.Send;
      for (auto& t : Texts(s)) atB.push_back(t);
    };
    feedB(toB.substr(0, std::min(cut, toB.size())));
    if (cut < toB.size()) feedB(toB.substr(cut));
    TStep atA = a.Receive(toA, Password, now);
    toB = atA.Send + a.SendLine(ChatLine("ann", "in the same piece"), Password, now).Send;
    const std::size_t at = cut > 53 ? cut - 53 : cut;
    feedB(toB.substr(0, at));
    feedB(toB.substr(at));
    ASSERT_EQ(atB.size(), 3u) << cut;
    EXPECT_TRUE(atB[0].starts_with(kSecureChosen)) << cut;
    EXPECT_EQ(atB[1], "**** ann has entered the chat.") << cut;
    EXPECT_EQ(atB[2], ChatLine("ann", "in the same piece")) << cut;
  }
}

// Without a password nothing can be proved: the old wire is chosen and says so, line by line:
// at the open, for each line typed and for each message that arrives.
TEST_F(ConnectionTest, WithoutPasswordTheOldWireSaysSo) {
  TConnection a(TSide::Connector, connectorBlow, "h");
  TStep opened = a.Open("", "ann", now);
  EXPECT_EQ(opened.Chosen, Kind::OldWire);
  EXPECT_TRUE(opened.Send.empty());
  EXPECT_TRUE(HasNote(opened, "*** Not sent: no password is set."));
  EXPECT_TRUE(HasNote(a.SendLine(ChatLine("ann", "hi"), "", now), "*** Not sent"));
  EXPECT_EQ(Texts(a.Receive(Seal(ChatLine("bo", "x")), "", now)),
            Lines{"*** Unreadable message: no password is set."});
}

// On the old wire, what waits at the end shows as far as it can be read.
TEST_F(ConnectionTest, TheOldWiresEndShowsWhatWaits) {
  TConnection a(TSide::Connector, connectorBlow, "h");
  a.Open(Password, "ann", now);
  a.Receive(Seal(JoinAnnouncement("old")), Password, now);
  const std::string plain = ChatLine("bo", "cut short by the close");  // 30 bytes
  a.Receive(Seal(plain).substr(0, 33), Password, now);                 // three whole blocks
  EXPECT_EQ(Texts(a.Ended(now)), Lines{plain.substr(0, 24)});
}

// The end of the handshake, the peer's join announcement and its clean close in one read: the
// channel is chosen and closed in the same step, and nothing more is sealed on it, then or later.
TEST_F(ConnectionTest, APeerThatLeavesInTheReadThatEndsTheHandshake) {
  TConnection a(TSide::Connector, connectorBlow, "h", {.SecureOnly = true});
  TConnection b(TSide::Listener, listenerBlow, "10.0.0.1", {}, &gate);
  b.Open(Password, "bob", now);
  b.SendLine(ChatLine("bob", "typed early"), Password, now);
  TStep msg2 = b.Receive(a.Open(Password, "ann", now).Send, Password, now);
  TStep msg3 = a.Receive(msg2.Send, Password, now);
  ASSERT_EQ(a.Kind(), Kind::Secure);
  TStep step = b.Receive(msg3.Send + a.Leave().Send, Password, now);
  EXPECT_EQ(step.Chosen, Kind::Secure);
  EXPECT_TRUE(step.Close);
  EXPECT_TRUE(step.Send.empty()) << "nothing goes over a channel that the peer closed";
  EXPECT_TRUE(b.SendLine(ChatLine("bob", "too late"), Password, now).Send.empty());
  EXPECT_TRUE(a.SendLine(ChatLine("ann", "after leaving"), Password, now).Send.empty());
  EXPECT_EQ(Texts(b.Ended(now)), Lines{"*** The other side left."});
}

// The password emptied while a connection waits: no handshake starts, on either side.
TEST_F(ConnectionTest, APasswordEmptiedMeanwhileStartsNoHandshake) {
  TConnection a(TSide::Connector, connectorBlow, "h");
  a.Open(Password, "ann", now);
  TStep hello = TickAtDeadline(a, "");
  EXPECT_TRUE(hello.Send.empty());
  EXPECT_TRUE(hello.Close);
  EXPECT_EQ(Texts(hello), Lines{"*** No password is set. Closed."});

  TConnection secure(TSide::Connector, connectorBlow, "h", {.SecureOnly = true});
  TConnection b(TSide::Listener, listenerBlow, "10.0.0.1", {}, &gate);
  b.Open(Password, "bob", now);
  TStep answer = b.Receive(secure.Open(Password, "ann", now).Send, "", now);
  EXPECT_TRUE(answer.Send.empty());
  EXPECT_TRUE(answer.Close);
  EXPECT_EQ(Texts(answer), Lines{"*** No password is set. Closed."});
  EXPECT_EQ(gate.Failures(), 0u);
}

// A side that has proved nothing cannot make us hold a first message of megabytes: an old copy's
// first message is its join announcement.
TEST_F(ConnectionTest, AnEndlessFirstMessageIsRefused) {
  for (TSide side : {TSide::Listener, TSide::Connector}) {
    TBlowfish blow(nullptr);
    TConnection x(side, blow, "10.0.0.9", {}, &gate);
    x.Open(Password, "me", now);
    const std::string endless = Seal(ChatLine("many", std::string(100'000, 'x')));
    TStep step = x.Receive(endless.substr(0, 60'000), Password, now);
    EXPECT_FALSE(step.Close);
    step = x.Receive(endless.substr(60'000, 10'000), Password, now);
    EXPECT_TRUE(step.Close);
    EXPECT_EQ(Texts(step), Lines{"*** 10.0.0.9 does not speak Nuvak. Closed."});
  }
  // Once it has proved itself, a peer may send a line of megabytes.
  TConnection a(TSide::Connector, connectorBlow, "old");
  a.Open(Password, "ann", now);
  a.Receive(Seal(JoinAnnouncement("old")), Password, now);
  const std::string line = ChatLine("old", std::string(1'000'000, 'y'));
  EXPECT_EQ(Texts(a.Receive(Seal(line), Password, now)), Lines{line});
}

}  // namespace
