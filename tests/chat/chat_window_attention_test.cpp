// Lines from the peer that arrive while the user looks at another window: the title counts them
// and the desktop is asked for attention, until the window is active again. The window's own
// lines and notices do not count.
#include <memory>

#include "tests/support/chat_window_fixture.h"

namespace {

using chatpeer::WirePeer;

const std::string kPassword = "harbor lights";
const std::string kTitle = "Nuvak Beta1 - encrypted chat by Quorvane";

std::string Counted(int Unseen) {
  return "(" + std::to_string(Unseen) + ") " + kTitle;
}

class AttentionTest : public ChatWindowTest {
 protected:
  void SetUp() override {
    ChatWindowTest::SetUp();
    elsewhere = std::make_unique<TForm>(Application);
    elsewhere->SetCaption("another window");
    LookBack();
  }
  void TearDown() override {
    elsewhere.reset();
    ChatWindowTest::TearDown();
  }

  // The user turns to another window, and back to the chat window.
  void LookElsewhere() {
    elsewhere->Show();
    tk::ActivateWindow(elsewhere.get());
    ASSERT_TRUE(Until([&] { return elsewhere->Active() && !form->Active(); }));
  }
  void LookBack() {
    tk::ActivateWindow(form);
    ASSERT_TRUE(Until([&] { return form->Active(); }));
  }

  // The window connected to a peer of the test's, the peer's join announcement already read.
  void Converse(WirePeer& Peer) {
    ConnectTo(Peer, Peer.Listen(), kPassword, "me");
    ASSERT_TRUE(PeerHas(Peer, 1));
    LookBack();
  }

  std::unique_ptr<TForm> elsewhere;
};

TEST_F(AttentionTest, PeerLinesWhileAwayAreCountedUntilTheWindowIsActiveAgain) {
  WirePeer peer(kPassword);
  Converse(peer);
  const int alertsBefore = tk::AlertsAsked(form);
  LookElsewhere();

  peer.Say("< peer >: one");
  ASSERT_TRUE(TranscriptHas(1));
  EXPECT_EQ(form->Caption(), Counted(1));
  EXPECT_GT(tk::AlertsAsked(form), alertsBefore) << "no attention asked";

  // Two messages in one read count as two lines.
  peer.Write(peer.Sealed("< peer >: two") + peer.Sealed("< peer >: three"));
  ASSERT_TRUE(TranscriptHas(3));
  EXPECT_EQ(form->Caption(), Counted(3));

  LookBack();
  EXPECT_EQ(form->Caption(), kTitle);

  // While the user looks, nothing is counted and nobody is alerted.
  const int alertsSeen = tk::AlertsAsked(form);
  peer.Say("< peer >: four");
  ASSERT_TRUE(TranscriptHas(4));
  EXPECT_EQ(form->Caption(), kTitle);
  EXPECT_EQ(tk::AlertsAsked(form), alertsSeen);

  // The count starts afresh the next time.
  LookElsewhere();
  peer.Say("< peer >: five");
  ASSERT_TRUE(TranscriptHas(5));
  EXPECT_EQ(form->Caption(), Counted(1));
  LookBack();
  EXPECT_EQ(form->Caption(), kTitle);
}

TEST_F(AttentionTest, ThePeerJoiningAServerWhileAwayCounts) {
  const int port = StartListening(kPassword, "host");
  LookBack();
  LookElsewhere();
  WirePeer peer(kPassword);
  ASSERT_TRUE(peer.Connect(static_cast<uint16_t>(port)));
  ASSERT_TRUE(PeerHas(peer, 1)) << "the window's announcement";
  peer.Say("**** guest has entered the chat.");
  ASSERT_TRUE(TranscriptHas(1));
  EXPECT_EQ(form->Caption(), Counted(1));
  LookBack();
  EXPECT_EQ(form->Caption(), kTitle);
}

TEST_F(AttentionTest, NoticesAndErrorLinesDoNotCount) {
  // Without a password the window's announcement is not sent, and every message from the peer
  // becomes a notice of the window's own.
  WirePeer peer(kPassword, "");  // it says nothing of itself at first
  // The dialog takes no empty password: it goes behind the dialog's back, before the window
  // connects.
  const uint16_t port = peer.Listen();
  Expect([port](TForm* Dialog) {
    Connect("127.0.0.1", port, "set", "me")(Dialog);
    ChatPassword.clear();
  });
  tk::ChooseMenuItem(form->Client1);
  ASSERT_TRUE(Until([&] { return peer.Accept() && form->ClientSocket->Active(); }));
  ASSERT_TRUE(TranscriptHas(2));
  EXPECT_EQ(Transcript(), (Lines{kOldProtocolNote, "*** Not sent: no password is set."}));
  LookBack();
  LookElsewhere();
  const int alertsBefore = tk::AlertsAsked(form);
  peer.Say("< peer >: unreadable here");
  ASSERT_TRUE(TranscriptHas(3));
  EXPECT_EQ(Transcript().back(), "*** Unreadable message: no password is set.");
  // The peer leaving: "*** Disconnected."
  peer.Close();
  ASSERT_TRUE(TranscriptHas(4));
  EXPECT_EQ(Transcript().back(), "*** Disconnected.");
  EXPECT_EQ(form->Caption(), kTitle);
  EXPECT_EQ(tk::AlertsAsked(form), alertsBefore);
}

TEST_F(AttentionTest, AFailedConnectionAttemptDoesNotCount) {
  const int port = chatpeer::FreePort();  // nobody listens there
  Expect(Connect("127.0.0.1", port, kPassword, "me"));
  tk::ChooseMenuItem(form->Client1);
  LookElsewhere();
  ASSERT_TRUE(TranscriptHas(1));
  EXPECT_EQ(Transcript().back(), "*** Could not connect to 127.0.0.1 port " + std::to_string(port) +
                                     ": nothing listens there (connection refused).");
  EXPECT_EQ(form->Caption(), kTitle);
}

}  // namespace
