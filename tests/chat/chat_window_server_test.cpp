// The window in server mode: listening, accepting peers, and what happens when they leave.
#include "tests/support/chat_window_fixture.h"

namespace {

using chatpeer::WirePeer;

// The listener and every peer in this file are given this one password.
const std::string kPassword = "harbor lights";

// Listen must run before Accept, because Accept connects to the port that Listen stores; port
// stays 0 until then.
class ServerModeTest : public ChatWindowTest {
 protected:
  // Listens and takes Peer in, from the loopback address From; Peer gets the join announcement.
  void Accept(WirePeer& Peer, const char* From = chatpeer::FirstLoopback) {
    // Counting from the lines the peer already holds lets Accept be used on a peer that has heard
    // something before, and it waits for exactly one more line.
    const std::size_t before = Peer.Lines.size();
    ASSERT_TRUE(Peer.Connect(static_cast<uint16_t>(port), From));
    ASSERT_TRUE(PeerHas(Peer, before + 1));
    EXPECT_EQ(Peer.Lines.back(), "**** srv has entered the chat.");
    Opened(Peer);
  }
  // StartListening answers the dialog and gives back the port it listened on, which Accept and the
  // Reachable checks use.
  void Listen() { port = StartListening(kPassword, "srv"); }

  int port = 0;
};

TEST_F(ServerModeTest, AcceptsAPeerAndTalksBothWays) {
  Listen();
  EXPECT_TRUE(form->Server1->Checked());
  // Listening alone does not set ServerMode; it turns true only once a peer has been accepted.
  EXPECT_FALSE(form->ServerMode);

  WirePeer peer(kPassword);
  Accept(peer);
  EXPECT_EQ(peer.Lines, Lines{"**** srv has entered the chat."});
  EXPECT_TRUE(form->ServerMode);
  EXPECT_EQ(Status(), "Connected to: 127.0.0.1 (old protocol)");

  // The peer's own join line is sent like any other text, and the window shows it unchanged.
  peer.Say("**** guest has entered the chat.");
  peer.Say("< guest >: hello there");
  ASSERT_TRUE(TranscriptHas(2));
  EXPECT_EQ(Transcript(), (Lines{"**** guest has entered the chat.", "< guest >: hello there"}));

  Send("hi, guest");
  EXPECT_EQ(form->Edit1->Text(), "");
  ASSERT_TRUE(PeerHas(peer, 2));
  EXPECT_EQ(peer.Lines[1], "< srv >: hi, guest");
  EXPECT_EQ(Transcript().back(), "< srv >: hi, guest");
}

TEST_F(ServerModeTest, LinesBeforeAnyPeerAreNotSentAndStayWhenOneConnects) {
  Listen();
  Send("anyone?");
  // With no peer, the echo is still written, followed by a note instead of an error box.
  EXPECT_EQ(Transcript(), (Lines{"< srv >: anyone?", "*** Not sent: not connected."}));
  EXPECT_TRUE(ErrorBoxes().empty());

  WirePeer peer(kPassword);
  ASSERT_TRUE(peer.Connect(static_cast<uint16_t>(port)));
  ASSERT_TRUE(PeerHas(peer, 1));
  EXPECT_EQ(peer.Lines, Lines{"**** srv has entered the chat."}) << "nothing earlier arrives";
  // The five lines are the two from before, the connection mark, the old protocol note and the
  // peer's join line, which the peer sends on connecting; Accept would wait only for the peer's
  // side, so this waits for the window's.
  ASSERT_TRUE(TranscriptHas(5));
  EXPECT_EQ(Transcript(), (Lines{"< srv >: anyone?", "*** Not sent: not connected.",
                                 "*** 127.0.0.1 connected.", kOldProtocolNote, peer.JoinLine()}))
      << "the lines before stay, and the conversation is marked";
  // Clearing here means the next check sees only the line that arrives afterwards.
  form->Memo2->Lines()->Clear();

  peer.Say("< guest >: here");
  ASSERT_TRUE(TranscriptHas(1));
  EXPECT_EQ(Transcript(), Lines{"< guest >: here"});
}

TEST_F(ServerModeTest, AFurtherPeerComesAndGoesWhileTheConversationWithTheFirstGoesOn) {
  Listen();
  WirePeer first(kPassword);
  Accept(first);
  first.Say("< first >: one");
  ASSERT_TRUE(TranscriptHas(1));

  WirePeer second(kPassword, "second");
  ASSERT_TRUE(second.Connect(static_cast<uint16_t>(port), chatpeer::SecondLoopback));
  // The second connection gets a "connected as well" mark rather than a second "connected" mark.
  const Lines noted = {"*** 127.0.0.2 connected as well; lines still go to 127.0.0.1.",
                       kOldProtocolNote, "**** second has entered the chat."};
  // Four lines are the one from the first peer plus the three noted for the second.
  ASSERT_TRUE(TranscriptHas(4));
  Lines expected = {"< first >: one"};
  expected.insert(expected.end(), noted.begin(), noted.end());
  EXPECT_EQ(Transcript(), expected) << "the conversation stays on screen";
  EXPECT_EQ(Status(), "Connected to: 127.0.0.1 (old protocol)")
      << "the status names the peer spoken to";

  second.Say("< second >: two");
  // Waiting for each line before the next is said fixes their order in the transcript, so the
  // comparison below does not depend on which socket is read first.
  ASSERT_TRUE(TranscriptHas(5));
  first.Say("< first >: three");
  ASSERT_TRUE(TranscriptHas(6));
  expected.push_back("< second >: two");
  expected.push_back("< first >: three");
  EXPECT_EQ(Transcript(), expected);

  Send("to whom?");
  ASSERT_TRUE(PeerHas(first, 2));
  EXPECT_EQ(first.Lines, (Lines{"**** srv has entered the chat.", "< srv >: to whom?"}))
      << "the first peer hears our join announcement once";
  // Loopback delivers at once: what went to the first peer would have reached the second too.
  second.Poll();
  EXPECT_EQ(second.Lines, Lines{"**** srv has entered the chat."})
      << "the newer peer is answered on its own connection, and the line does not go to it";

  // The newer peer leaves: no dialog, the listener and the first peer stay.
  second.Say("< second >: bye");
  second.Close();
  ASSERT_TRUE(Until([&] { return Transcript().back() == "< second >: bye"; }));
  // The close is handled only when events run, so this comes before the status and dialog checks.
  tk::ProcessEvents();
  EXPECT_EQ(Status(), "Connected to: 127.0.0.1 (old protocol)");
  // The one caption is the dialog answered by Listen: the newer peer leaving opens none.
  EXPECT_EQ(dialogCaptions, Lines{"Server Setup"});
  EXPECT_TRUE(form->ServerSocket->Active());
  Send("still here");
  ASSERT_TRUE(PeerHas(first, 3));
  EXPECT_EQ(first.Lines[2], "< srv >: still here");
  // Polling first means a close sent to the first peer would already show in Closed.
  first.Poll();
  EXPECT_FALSE(first.Closed);
}

TEST_F(ServerModeTest, PeerLeavingClosesTheListenerUntilServerSetupIsAnsweredAgain) {
  Listen();
  WirePeer peer(kPassword);
  Accept(peer);

  peer.Say("< guest >: bye");
  const int newPort = chatpeer::FreePort();
  bool checked = false;
  // The lambda's checks describe the window while the new Server Setup dialog is open, before it
  // is answered with newPort.
  Expect(While(
      [&](TForm*) {
        // Setting checked lets the Until below tell that the lambda ran; without it the test could
        // pass with none of these checks made.
        checked = true;
        EXPECT_FALSE(form->ServerSocket->Active());
        EXPECT_TRUE(form->Server1->Checked());
        EXPECT_FALSE(chatpeer::Reachable(static_cast<uint16_t>(port))) << "no listener meanwhile";
        EXPECT_EQ(Transcript(), Lines{"< guest >: bye"}) << "what came before the close is shown";
        EXPECT_EQ(Status(), "") << "the connection is gone";
      },
      ChatWindowTest::Listen(newPort, kPassword, "srv")));
  peer.Close();
  // Both conditions are needed: the lambda ran and the answer to the dialog made the socket listen
  // again.
  ASSERT_TRUE(Until([&] { return checked && form->ServerSocket->Active(); }));
  EXPECT_EQ(dialogCaptions, (Lines{"Server Setup", "Server Setup"}));
  EXPECT_TRUE(form->Server1->Checked());
  EXPECT_EQ(Status(), "Listening on port " + std::to_string(newPort) + "...");

  // Nobody to send to now, and no list error either.
  Send("still there?");
  // The peer is gone, so the send ends with the note rather than a list error.
  EXPECT_EQ(Transcript().back(), "*** Not sent: not connected.");

  // Pointing port at the new listener makes Accept reach it.
  port = newPort;
  WirePeer next(kPassword);
  Accept(next);
  EXPECT_EQ(Status(), "Connected to: 127.0.0.1 (old protocol)");
}

TEST_F(ServerModeTest, PeerLeavingAndAPortInUseLeavesNoConnectionClaimed) {
  Listen();
  WirePeer peer(kPassword);
  Accept(peer);
  ASSERT_EQ(Status(), "Connected to: 127.0.0.1 (old protocol)");

  // The holder keeps this port, so the window's attempt to listen on it must fail.
  WirePeer holder(kPassword);
  const uint16_t taken = holder.Listen();
  Expect(ChatWindowTest::Listen(taken, kPassword, "srv"));
  peer.Close();
  ASSERT_TRUE(Until([&] { return dialogCaptions.size() == 2; }));
  tk::ProcessEvents();
  // The failure is said in the transcript, not in an error box.
  EXPECT_EQ(Transcript().back(), "*** Could not listen on port " + std::to_string(taken) +
                                     ": another program holds it.");
  EXPECT_FALSE(form->ServerSocket->Active());
  // With the mark off, choosing Server again opens the dialog rather than switching listening off.
  EXPECT_FALSE(form->Server1->Checked()) << "the window does not claim to listen";
  EXPECT_EQ(Status(), "") << "neither a peer nor a listener is left";

  Send("hello?");
  EXPECT_EQ(Transcript().back(), "*** Not sent: not connected.");
  EXPECT_TRUE(ErrorBoxes().empty());

  // The next Server item asks again, and listens.
  const int free = chatpeer::FreePort();
  // The answer is queued before the menu item opens the dialog it answers.
  Expect(ChatWindowTest::Listen(free, kPassword, "srv"));
  tk::ChooseMenuItem(form->Server1);
  EXPECT_TRUE(form->ServerSocket->Active());
  EXPECT_TRUE(form->Server1->Checked());
  EXPECT_EQ(Status(), "Listening on port " + std::to_string(free) + "...");
}

TEST_F(ServerModeTest, DisconnectStopsListeningAndDropsThePeer) {
  Listen();
  WirePeer peer(kPassword);
  Accept(peer);
  peer.Say("< guest >: hi");
  ASSERT_TRUE(TranscriptHas(1));

  tk::ChooseMenuItem(form->Disconnect2);
  EXPECT_FALSE(form->Server1->Checked());
  EXPECT_FALSE(form->ServerSocket->Active());
  EXPECT_EQ(Status(), "");
  // The one caption is from Listen; switching off opens no dialog.
  EXPECT_EQ(dialogCaptions, Lines{"Server Setup"}) << "no dialog when switching off";
  EXPECT_TRUE(PeerSeesClose(peer));
  // The port no longer takes connections once the listener is stopped.
  EXPECT_FALSE(chatpeer::Reachable(static_cast<uint16_t>(port)));
  EXPECT_EQ(Transcript(), Lines{"< guest >: hi"});
}

TEST_F(ServerModeTest, PortInUseIsSaidAndTakesTheCheckMarkOff) {
  WirePeer holder(kPassword);
  const uint16_t taken = holder.Listen();

  // The answer is queued first, so the dialog that ChooseMenuItem opens is answered with the taken
  // port.
  Expect(ChatWindowTest::Listen(taken, kPassword, "srv"));
  tk::ChooseMenuItem(form->Server1);
  EXPECT_TRUE(ErrorBoxes().empty()) << "said in the transcript";
  EXPECT_FALSE(form->Server1->Checked());
  EXPECT_FALSE(form->ServerSocket->Active());
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(Transcript(), Lines{"*** Could not listen on port " + std::to_string(taken) +
                                ": another program holds it."});

  // The next Server item asks again.
  const int free = chatpeer::FreePort();
  Expect(ChatWindowTest::Listen(free, kPassword, "srv"));
  tk::ChooseMenuItem(form->Server1);
  EXPECT_TRUE(form->Server1->Checked());
  EXPECT_TRUE(form->ServerSocket->Active());
  EXPECT_EQ(Status(), "Listening on port " + std::to_string(free) + "...");
  // Two captions, one for each time Server was chosen.
  EXPECT_EQ(dialogCaptions.size(), 2u);
}

}  // namespace
