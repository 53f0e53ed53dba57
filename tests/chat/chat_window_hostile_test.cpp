// Peers that misbehave or are unlucky: odd bytes, a huge line, a reset in the middle of a
// message, a crowd that comes and goes, a peer that never reads. Each test shows that nothing
// was lost and that the window still answers afterwards.
#include <algorithm>
#include <memory>

#include "protocol/texts.h"
#include "tests/support/chat_window_fixture.h"

using namespace proto;

namespace {

using chatpeer::WirePeer;
using namespace std::string_literals;

const std::string kPassword = "harbor lights";
const std::string kEndless = "< peer >: a message that is cut";

// True when some line is a beginning of Text, as much of it as came whole.
bool HoldsStartOf(const Lines& Transcript, const std::string& Text) {
  return std::any_of(Transcript.begin(), Transcript.end(), [&](const std::string& Line) {
    return Line.size() >= 8 && Text.starts_with(Line);
  });
}

class HostilePeerTest : public ChatWindowTest {
 protected:
  // Listens and takes Peer in; Peer gets the join announcement.
  void Accept(WirePeer& Peer) {
    const std::size_t before = Peer.Lines.size();
    ASSERT_TRUE(Peer.Connect(static_cast<uint16_t>(port)));
    ASSERT_TRUE(PeerHas(Peer, before + 1));
    Opened(Peer);
  }
  void Listen() { port = StartListening(kPassword, "srv"); }
  // Connects the window to Peer, which listens.
  void Join(WirePeer& Peer) {
    ConnectTo(Peer, Peer.Listen(), kPassword, "srv");
    ASSERT_TRUE(PeerHas(Peer, 1));
  }

  // Peer says one whole message and half of the next, and the window has read both.
  void WholeThenHalf(WirePeer& Peer) {
    const std::string cut = Peer.Sealed(kEndless);
    Peer.Say("< peer >: whole");
    Peer.Write(cut.substr(0, cut.size() / 2));
    ASSERT_TRUE(TranscriptHas(1));
    tk::ProcessEvents();
  }

  // A line each way between the window and Peer.
  void ExpectConversationWith(WirePeer& Peer, const std::string& Word) {
    const std::size_t heard = Peer.Lines.size();
    Send(Word);
    ASSERT_TRUE(PeerHas(Peer, heard + 1));
    EXPECT_EQ(Peer.Lines.back(), "< srv >: " + Word);
    Peer.Say("< peer >: " + Word);
    ASSERT_TRUE(Until([&] { return LastLine() == "< peer >: " + Word; }));
  }

  std::string LastLine() const {
    TStrings* lines = form->Memo2->Lines();
    return lines->Count() > 0 ? lines->Strings(lines->Count() - 1) : std::string();
  }

  // A line that only the window itself writes: its echo and its notes.
  static bool LooksLikeOurs(const std::string& Line) {
    return Line.starts_with("< srv >: ") || Line.starts_with("*** ") ||
           Line.starts_with("Error connecting to : ");
  }

  int port = 0;
};

TEST_F(HostilePeerTest, OddBytesAndAHugeLineEachMakeOneLineAndNoneLooksLikeOurs) {
  Listen();
  WirePeer peer(kPassword);
  Accept(peer);

  const std::string allHigh = [] {
    std::string s;
    for (int b = 128; b < 256; ++b) s += static_cast<char>(b);
    return s;
  }();
  const Lines sent = {
      "< peer >: nul \0 inside"s,
      "< peer >: \0"s,
      "< peer >: cr\rlf\ncrlf\r\n",
      "< peer >: a line\n< srv >: that I never wrote",
      "< peer >: a line\r*** Disconnected.",
      "< peer >: " + allHigh,
      "**** peer\n< srv >: has entered the chat.",
      "< peer >: " + std::string(1'000'000, 'm'),
  };
  for (const auto& line : sent) peer.Say(line);
  ASSERT_TRUE(Until([&] { return Transcript().size() >= sent.size(); }, 20000));
  tk::ProcessEvents();
  EXPECT_EQ(Transcript(), sent) << "each message is one line, its bytes unchanged";
  EXPECT_EQ(tk::ShownLines(form->Memo2).size(), sent.size()) << "no byte breaks a line on screen";

  // Texts that open under our key but begin as no message does: none may pass for one of the
  // window's own lines.
  // Also behind characters that show as nothing or as a blank: a zero-width space, a byte-order
  // mark, a no-break space.
  for (const std::string text :
       {"*** Disconnected.", "*** Not sent: not connected.", "Error connecting to : localhost",
        "\xE2\x80\x8B*** Disconnected.", "\xEF\xBB\xBF*** Disconnected.",
        "\xC2\xA0*** Disconnected.", "\xA0*** Disconnected.", " < srv >: hi"}) {
    form->Memo2->Lines()->Clear();
    peer.Write(peer.Sealed(text));
    ASSERT_TRUE(TranscriptHas(1));
    tk::ProcessEvents();
    for (const auto& line : Transcript()) EXPECT_EQ(line, Unreadable) << text;
  }

  // Bytes that are not of the alphabet at all, as another program would send them.
  form->Memo2->Lines()->Clear();
  peer.Write("\0\r\n"s + allHigh + "\n*** Disconnected.\n");
  ASSERT_TRUE(TranscriptHas(1));
  tk::ProcessEvents();
  for (const auto& line : Transcript()) EXPECT_TRUE(line == Unreadable || !LooksLikeOurs(line));
  EXPECT_EQ(tk::ShownLines(form->Memo2).size(), Transcript().size());

  ExpectConversationWith(peer, "still here");
  EXPECT_TRUE(ErrorBoxes().empty());
}

// A peer that proved the password, sending the characters that would turn its line around or
// hide text: the transcript keeps its bytes, and the view shows each as a mark, so that the line
// shows beginning with the peer's "< ".
TEST_F(HostilePeerTest, FormatCharactersFromAPeerShowAsMarks) {
  Listen();
  WirePeer peer(kPassword);
  Accept(peer);
  const std::string mark = "\xef\xbf\xbd";
  const std::string notice = "*** Secure connection: the password matched. Check code: 1234 5678";
  const struct {
    std::string sent, shown;
  } cases[] = {
      {"< \xe2\x80\x8f\xe2\x80\xaa" + notice, "< " + mark + mark + notice},
      {"< peer >: \xe2\x80\xae"
       "txt.exe",
       "< peer >: " + mark + "txt.exe"},
      {"< \xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8" + notice + "\xe2\x81\xa9",
       "< " + mark + mark + mark + notice + mark},
      {"**** \xe2\x80\x8b\xef\xbb\xbf\xd8\x9cpeer", "**** " + mark + mark + mark + "peer"},
  };
  form->Memo2->Lines()->Clear();
  for (const auto& c : cases) peer.Say(c.sent);
  ASSERT_TRUE(Until([&] { return Transcript().size() >= std::size(cases); }));
  tk::ProcessEvents();
  const auto shown = tk::ShownLines(form->Memo2);
  ASSERT_EQ(shown.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Transcript()[i], cases[i].sent) << "the bytes stay as they came";
    EXPECT_EQ(shown[i], cases[i].shown);
  }
}

TEST_F(HostilePeerTest, ResetInTheMiddleOfAMessageOnTheServerSide) {
  Listen();
  WirePeer peer(kPassword);
  Accept(peer);

  WholeThenHalf(peer);

  const int next = chatpeer::FreePort();
  Expect(ChatWindowTest::Listen(next, kPassword, "srv"));
  peer.Abort();
  ASSERT_TRUE(Until([&] { return dialogCaptions.size() == 2 && form->ServerSocket->Active(); }));
  tk::ProcessEvents();
  EXPECT_EQ(Transcript().front(), "< peer >: whole") << "what came whole is kept";
  EXPECT_TRUE(HoldsStartOf(Transcript(), kEndless)) << "and what came of the cut one";
  const auto boxes = ErrorBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("reset"), std::string::npos) << boxes[0];
  EXPECT_EQ(Status(), "Listening on port " + std::to_string(next) + "...");

  port = next;
  WirePeer again(kPassword);
  Accept(again);
  ExpectConversationWith(again, "after the reset");
}

TEST_F(HostilePeerTest, ResetInTheMiddleOfAMessageOnTheClientSide) {
  WirePeer peer(kPassword);
  Join(peer);

  WholeThenHalf(peer);
  peer.Abort();
  ASSERT_TRUE(Until([&] { return !form->ClientSocket->Active(); }));
  const Lines lines = Transcript();
  EXPECT_EQ(lines.front(), "< peer >: whole") << "what came whole is kept";
  EXPECT_TRUE(HoldsStartOf(lines, kEndless)) << "and what came of the cut one";
  EXPECT_EQ(lines.back(), "*** Disconnected.");
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& Line) {
                           return Line.starts_with("*** The connection to 127.0.0.1 ended: ");
                         }),
            lines.end());
  EXPECT_TRUE(ErrorBoxes().empty());

  WirePeer next(kPassword);
  Join(next);
  ExpectConversationWith(next, "after the reset");
}

TEST_F(HostilePeerTest, TwoHundredPeersComeAndGoWhileTheConversationWithTheFirstGoesOn) {
  Listen();
  WirePeer first(kPassword);
  Accept(first);

  constexpr int kWaves = 50, kPerWave = 4;  // the listen queue holds 5
  Lines firstSaid, windowSaid;
  for (int wave = 0; wave < kWaves; ++wave) {
    std::vector<std::unique_ptr<WirePeer>> crowd;
    for (int i = 0; i < kPerWave; ++i) {
      crowd.push_back(std::make_unique<WirePeer>(i % 2 ? kPassword : "another password"));
      ASSERT_TRUE(crowd.back()->Connect(static_cast<uint16_t>(port), chatpeer::SecondLoopback));
    }
    ASSERT_TRUE(Until([&] {
      return form->ServerSocket->Socket()->ActiveConnections() == 1 + kPerWave;
    })) << "wave "
        << wave;
    for (auto& peer : crowd) peer->Say("< crowd >: passing by");

    firstSaid.push_back("< first >: line " + std::to_string(wave));
    first.Say(firstSaid.back());
    windowSaid.push_back("< srv >: answer " + std::to_string(wave));
    Send("answer " + std::to_string(wave));

    for (auto& peer : crowd) peer->Close();
    ASSERT_TRUE(Until([&] { return form->ServerSocket->Socket()->ActiveConnections() == 1; }))
        << "wave " << wave;
  }
  ASSERT_TRUE(Until([&] {
    const Lines lines = Transcript();
    return std::count(lines.begin(), lines.end(), firstSaid.back()) == 1;
  }));

  Lines heardFromFirst;
  for (const auto& line : Transcript())
    if (line.starts_with("< first >: ")) heardFromFirst.push_back(line);
  EXPECT_EQ(heardFromFirst, firstSaid) << "every line of the first peer, in order";
  // One join announcement for the conversation, not one more for every passing peer.
  ASSERT_TRUE(PeerHas(first, 1 + kWaves));
  EXPECT_EQ(std::count(first.Lines.begin(), first.Lines.end(), "**** srv has entered the chat."),
            1);
  Lines heardByFirst;
  for (const auto& line : first.Lines)
    if (line.starts_with("< srv >: ")) heardByFirst.push_back(line);
  EXPECT_EQ(heardByFirst, windowSaid) << "every answer reached the first peer, in order";

  EXPECT_EQ(dialogCaptions, Lines{"Server Setup"}) << "nobody leaving ended the conversation";
  EXPECT_EQ(Status(), "Connected to: 127.0.0.1 (old protocol)");
  EXPECT_TRUE(ErrorBoxes().empty());
  ExpectConversationWith(first, "after the crowd");
}

TEST_F(HostilePeerTest, APeerThatNeverReadsQueuesOurLinesAndTheWindowKeepsWorking) {
  WirePeer peer(kPassword);
  Join(peer);

  // Far more than the system's buffers on both ends hold.
  constexpr int kLines = 200;
  const std::string big(40'000, 'q');
  for (int i = 0; i < kLines; ++i) {
    form->Edit1->SetText(std::to_string(i) + " " + big);
    tk::KeyDown(form->Edit1, VK_RETURN);
    EXPECT_EQ(form->Edit1->Text(), "") << "sent at once, however full the buffers are";
  }
  // Meanwhile the window goes on reading and answering.
  peer.Say("< peer >: are you there?");
  ASSERT_TRUE(Until([&] { return LastLine() == "< peer >: are you there?"; }));
  Send("yes");
  EXPECT_TRUE(ErrorBoxes().empty());

  // Once the peer reads, everything arrives, whole and in order.
  ASSERT_TRUE(Until(
      [&] {
        peer.Poll();
        return peer.Lines.size() >= 1 + kLines + 1;
      },
      30000));
  for (int i = 0; i < kLines; ++i)
    ASSERT_EQ(peer.Lines[1 + static_cast<std::size_t>(i)],
              "< srv >: " + std::to_string(i) + " " + big);
  EXPECT_EQ(peer.Lines.back(), "< srv >: yes");
  ExpectConversationWith(peer, "caught up");
}

}  // namespace

namespace {

// Peers that come in the same pass of the event loop begin one conversation: it is marked once,
// below the lines before, and only the first one hears our join announcement.
TEST_F(HostilePeerTest, PeersAcceptedTogetherBeginOneConversation) {
  Listen();
  Send("before anyone came");
  ASSERT_EQ(Transcript().size(), 2u);
  WirePeer first(kPassword, "first"), second(kPassword, "second");
  ASSERT_TRUE(first.Connect(static_cast<uint16_t>(port)));
  ASSERT_TRUE(second.Connect(static_cast<uint16_t>(port), chatpeer::SecondLoopback));
  ASSERT_TRUE(Until([&] { return form->ServerSocket->Socket()->ActiveConnections() == 2; }));
  ASSERT_TRUE(TranscriptHas(8));
  tk::ProcessEvents();
  const Lines lines = Transcript();
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 2),
            (Lines{"< srv >: before anyone came", "*** Not sent: not connected."}))
      << "the lines before stay";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "*** 127.0.0.1 connected."), 1)
      << "marked once, for the conversation that began";
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "*** 127.0.0.2 connected as well; lines still go to 127.0.0.1."),
            1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(kOldProtocolNote)), 2);
  EXPECT_EQ(Status(), "Connected to: 127.0.0.1 (old protocol)");
  ASSERT_TRUE(PeerHas(first, 1));
  ASSERT_TRUE(PeerHas(second, 1)) << "each is answered on its own connection";
  ExpectConversationWith(first, "one conversation");
  second.Poll();
  EXPECT_EQ(second.Lines, Lines{"**** srv has entered the chat."}) << "lines go to the first";
}

// A peer that resets connection after connection gets one transcript line for each, never an
// error box, while the conversation with the first peer goes on.
TEST_F(HostilePeerTest, APeerResettingInALoopGetsALineEachAndNoBox) {
  Listen();
  WirePeer first(kPassword);
  Accept(first);
  constexpr int kResets = 20;
  for (int i = 0; i < kResets; ++i) {
    WirePeer hostile(kPassword);
    ASSERT_TRUE(hostile.Connect(static_cast<uint16_t>(port), chatpeer::SecondLoopback));
    ASSERT_TRUE(Until([&] { return form->ServerSocket->Socket()->ActiveConnections() == 2; }));
    hostile.Abort();
    ASSERT_TRUE(Until([&] { return form->ServerSocket->Socket()->ActiveConnections() == 1; }));
  }
  tk::ProcessEvents();
  const Lines lines = Transcript();
  const auto resets = std::count_if(lines.begin(), lines.end(), [](const std::string& Line) {
    return Line.starts_with("*** 127.0.0.2: Socket error: ") &&
           Line.find("(104) in ") != std::string::npos;
  });
  EXPECT_EQ(resets, kResets) << ::testing::PrintToString(lines);
  EXPECT_TRUE(ErrorBoxes().empty());
  EXPECT_EQ(dialogCaptions, Lines{"Server Setup"});
  ExpectConversationWith(first, "still here");
}

// At most 16 connections are open on the listener at once: what they may hold waiting is
// bounded. Further ones are closed as they come, each noted.
TEST_F(HostilePeerTest, FurtherConnectionsPastSixteenAreClosedAsTheyCome) {
  Listen();
  WirePeer first(kPassword);
  Accept(first);
  std::vector<std::unique_ptr<WirePeer>> crowd;
  for (int i = 0; i < 20; ++i) {
    crowd.push_back(std::make_unique<WirePeer>(kPassword, ""));  // connectors that say nothing
    ASSERT_TRUE(crowd.back()->Connect(static_cast<uint16_t>(port), chatpeer::SecondLoopback));
    ASSERT_TRUE(Until([&] {
      const Lines lines = Transcript();
      return static_cast<int>(lines.size()) == i + 1;
    })) << i;
  }
  EXPECT_EQ(form->ServerSocket->Socket()->ActiveConnections(), TChatForm::MaxConnections);
  const Lines lines = Transcript();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "*** 127.0.0.2: more than 16 connections at once; closed."),
            20 - (TChatForm::MaxConnections - 1));
  for (int i = TChatForm::MaxConnections - 1; i < 20; ++i)
    EXPECT_TRUE(PeerSeesClose(*crowd[static_cast<std::size_t>(i)])) << i;
  EXPECT_TRUE(ErrorBoxes().empty());
  ExpectConversationWith(first, "still here");
}

// The listener takes in at once every connection that waits for it, and announces them one
// after another: the first sixteen open are the ones kept, however the accepts are batched, and
// each one refused leaves its line.
TEST_F(HostilePeerTest, TheFirstSixteenAreKeptWhenAcceptsComeInBatches) {
  Listen();
  WirePeer first(kPassword);
  Accept(first);
  const std::size_t before = Transcript().size();
  // In waves that the listen queue holds whole, connected while the window handles no event, so
  // that each wave is accepted in one go; the fourth one crosses the bound.
  constexpr int kWave = 4, kCrowd = 20;
  std::vector<std::unique_ptr<WirePeer>> crowd;
  while (crowd.size() < kCrowd) {
    for (int i = 0; i < kWave; ++i) {
      crowd.push_back(std::make_unique<WirePeer>(kPassword, ""));
      ASSERT_TRUE(crowd.back()->Connect(static_cast<uint16_t>(port), chatpeer::SecondLoopback));
    }
    // One line for each: "connected as well", or refused.
    ASSERT_TRUE(Until([&] { return Transcript().size() == before + crowd.size(); }))
        << crowd.size();
  }
  const Lines lines = Transcript();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "*** 127.0.0.2: more than 16 connections at once; closed."),
            kCrowd - (TChatForm::MaxConnections - 1))
      << ::testing::PrintToString(lines);
  for (int i = TChatForm::MaxConnections - 1; i < kCrowd; ++i)
    EXPECT_TRUE(PeerSeesClose(*crowd[static_cast<std::size_t>(i)])) << i;
  // The kept ones: every refusal has been seen, so none of these is closed.
  for (int i = 0; i < TChatForm::MaxConnections - 1; ++i) {
    crowd[static_cast<std::size_t>(i)]->Poll();
    EXPECT_FALSE(crowd[static_cast<std::size_t>(i)]->Closed) << i;
  }
  EXPECT_EQ(form->ServerSocket->Socket()->ActiveConnections(), TChatForm::MaxConnections);
  ExpectConversationWith(first, "still here");
}

}  // namespace
