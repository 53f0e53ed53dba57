// The everyday flow of the window: a setup dialog closed without its button changes nothing,
// and the transcript keeps one conversation after another, with a line where each new one
// begins and notes that name the peers other than the one spoken to.
#include "dialogs/setup.h"
#include "tests/support/chat_window_fixture.h"
#include "tests/support/secure_peer.h"

namespace {

using chatpeer::SecurePeer;
using chatpeer::WirePeer;

const std::string kPassword = "harbor lights";

class FlowTest : public ChatWindowTest {
 protected:
  // Any dialog: the values typed, then closed from the title bar.
  static DialogAnswer TypeThenClose(int Port) {
    return [Port](TForm* Dialog) {
      auto* setup = dynamic_cast<Tsetupform*>(Dialog);
      ASSERT_NE(setup, nullptr);
      for (TEdit* e : {setup->sport, setup->port}) e->SetText(std::to_string(Port));
      for (TEdit* e : {setup->spasswd, setup->passwd}) e->SetText(kPassword);
      for (TEdit* e : {setup->snick, setup->nick}) e->SetText("srv");
      setup->host->SetText("127.0.0.1");
      tk::CloseFromTitleBar(Dialog);
    };
  }

  // Accepts Peer and waits for the opening of an old peer, leaving the transcript as it is.
  void Join(WirePeer& Peer, int Port, const char* From = chatpeer::FirstLoopback) {
    ASSERT_TRUE(Peer.Connect(static_cast<uint16_t>(Port), From));
    ASSERT_TRUE(PeerHas(Peer, 1));
    ASSERT_TRUE(
        Until([&] { return !Transcript().empty() && Transcript().back() == Peer.JoinLine(); }));
  }
};

// The router's side of it is shown behind a router of the test's own (tests/router): here, on
// the machine's own network, the box stays off.
TEST_F(FlowTest, ClosingServerSetupListensNowhereAndAsksNoRouter) {
  const int port = chatpeer::FreePort();
  Expect(TypeThenClose(port));
  tk::ChooseMenuItem(form->Server1);
  EXPECT_FALSE(form->ServerSocket->Active());
  EXPECT_FALSE(form->Server1->Checked()) << "the check mark as before";
  EXPECT_FALSE(form->RouterPort->Active()) << "the router was not asked";
  EXPECT_FALSE(chatpeer::Reachable(static_cast<uint16_t>(port))) << "a connect there is refused";
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(Transcript(), Lines{}) << "chosen from the menu: the window stays as it was";
  EXPECT_TRUE(ErrorBoxes().empty());
  EXPECT_EQ(ChatPassword, "") << "nothing was written";
  EXPECT_EQ(form->ServerSocket->Port(), 1212);
}

TEST_F(FlowTest, ClosingEitherDialogKeepsTheClientConnection) {
  WirePeer peer(kPassword);
  const uint16_t port = peer.Listen();
  ConnectTo(peer, port, kPassword, "cli");
  for (TMenuItem* item : {form->Server1, form->Client1}) {
    SCOPED_TRACE(item->Name());
    Expect(TypeThenClose(chatpeer::FreePort()));
    tk::ChooseMenuItem(item);
    tk::ProcessEvents();
    EXPECT_TRUE(form->ClientSocket->Active());
    EXPECT_FALSE(form->Server1->Checked());
    EXPECT_TRUE(Status().starts_with("Connected to: ")) << Status();
    EXPECT_EQ(form->ClientSocket->Port(), port);
  }
  Send("still here");
  ASSERT_TRUE(PeerHas(peer, 2));
  EXPECT_EQ(peer.Lines[1], "< cli >: still here");
  EXPECT_TRUE(ErrorBoxes().empty());
}

// After Disconnect and after the peer left, the Server Setup dialog opens; closed, the window
// is idle and says so.
TEST_F(FlowTest, ClosingTheDialogThatFollowsAConversationLeavesTheWindowIdle) {
  WirePeer host(kPassword);
  ConnectTo(host, host.Listen(), kPassword, "cli");
  const int unused = chatpeer::FreePort();
  Expect(TypeThenClose(unused));
  tk::ChooseMenuItem(form->Disconnect2);
  EXPECT_TRUE(PeerSeesClose(host));
  EXPECT_EQ(Transcript(), (Lines{"*** Disconnected.", "*** Not listening."}));
  EXPECT_FALSE(form->Server1->Checked());
  EXPECT_FALSE(form->ServerSocket->Active());
  EXPECT_FALSE(chatpeer::Reachable(static_cast<uint16_t>(unused)));
  EXPECT_EQ(Status(), "");

  const int port = StartListening(kPassword, "srv");
  WirePeer guest(kPassword);
  Join(guest, port);
  Expect(TypeThenClose(port));
  guest.Close();
  ASSERT_TRUE(Until([&] { return dialogCaptions.size() == 4; }));
  tk::ProcessEvents();
  EXPECT_EQ(Transcript().back(), "*** Not listening.");
  EXPECT_FALSE(form->Server1->Checked());
  EXPECT_FALSE(form->ServerSocket->Active());
  EXPECT_FALSE(chatpeer::Reachable(static_cast<uint16_t>(port)));
  EXPECT_EQ(Status(), "");
  EXPECT_TRUE(ErrorBoxes().empty());
}

// A conversation, a stranger with another password, a further peer that leaves, and a second
// conversation: every line stays, in order.
TEST_F(FlowTest, TheTranscriptKeepsEveryConversation) {
  const int port = StartListening(kPassword, "srv");
  WirePeer first(kPassword, "ann");
  Join(first, port);
  first.Say("< ann >: first conversation");
  ASSERT_TRUE(Until([&] { return Transcript().back() == "< ann >: first conversation"; }));

  // A further peer, a new copy, comes and goes while the conversation with the first goes on.
  SecurePeer other(kPassword, "bob", proto::TSide::Connector);
  ASSERT_TRUE(other.Connect(static_cast<uint16_t>(port), chatpeer::SecondLoopback));
  ASSERT_TRUE(Until([&] {
    other.Poll();
    return Transcript().back() == "**** bob has entered the chat.";
  }));
  other.Leave();
  ASSERT_TRUE(Until([&] { return Transcript().back() == "*** 127.0.0.2 left."; }))
      << Transcript().back();
  EXPECT_EQ(Status(), "Connected to: 127.0.0.1 (old protocol)");

  const int next = chatpeer::FreePort();
  Expect(Listen(next, kPassword, "srv"));
  first.Close();
  ASSERT_TRUE(Until([&] { return form->ServerSocket->Active() && dialogCaptions.size() == 2; }));
  const Lines afterFirst = Transcript();
  EXPECT_EQ(afterFirst.front(), kOldProtocolNote);

  // A stranger with another password changes nothing but its own note.
  SecurePeer stranger("a wrong guess", "eve", proto::TSide::Connector);
  ASSERT_TRUE(stranger.Connect(static_cast<uint16_t>(next)));
  ASSERT_TRUE(Until([&] {
    stranger.Poll();
    return Transcript().size() > afterFirst.size();
  }));
  ASSERT_TRUE(
      Until([&] { return Status() == "Listening on port " + std::to_string(next) + "..."; }));
  Lines expected = afterFirst;
  expected.push_back(
      "*** 127.0.0.1 did not prove the password; the next connector is answered in 2 s.");
  EXPECT_EQ(Transcript(), expected);
  EXPECT_EQ(dialogCaptions.size(), 2u) << "no new dialog for a stranger";

  // The second conversation begins below the first, marked by one line.
  WirePeer second(kPassword, "cat");
  ASSERT_TRUE(second.Connect(static_cast<uint16_t>(next)));
  ASSERT_TRUE(Until([&] { return Transcript().back() == second.JoinLine(); }, 8000));
  expected.push_back("*** 127.0.0.1 connected.");
  expected.push_back(kOldProtocolNote);
  expected.push_back(second.JoinLine());
  EXPECT_EQ(Transcript(), expected);
  EXPECT_TRUE(ErrorBoxes().empty());
}

}  // namespace
