// The window with a new copy on the other side: the secure channel, what the transcript and the
// status say of it, and the clean close; a peer with another password; secure peers only.
#include <algorithm>

#include "tests/support/chat_window_fixture.h"
#include "tests/support/secure_peer.h"

namespace {

using chatpeer::SecurePeer;
using chatpeer::WirePeer;
using proto::TSide;

const std::string kPassword = "harbor lights";
const std::string kSecure =
    "*** Secure connection: the password matched; lines are encrypted and authenticated. Check "
    "code: ";

class SecureWindowTest : public ChatWindowTest {
 protected:
  bool PeerShows(SecurePeer& Peer, std::size_t Count) {
    return Until([&] {
      Peer.Poll();
      return Peer.Lines.size() >= Count;
    });
  }
  // The window's and the peer's first lines: the same check code on both, then the join.
  void ExpectSecureOpening(SecurePeer& Peer, const std::string& PeerNick,
                           const std::string& WindowNick) {
    ASSERT_TRUE(Until([&] {
      Peer.Poll();
      return Transcript().size() >= 2 && Peer.Lines.size() >= 2;
    }));
    const Lines lines = Transcript();
    ASSERT_TRUE(lines[0].starts_with(kSecure)) << lines[0];
    EXPECT_EQ(lines[0], Peer.Lines[0]) << "both show the same check code";
    EXPECT_EQ(lines[1], "**** " + PeerNick + " has entered the chat.");
    EXPECT_EQ(Peer.Lines[1], "**** " + WindowNick + " has entered the chat.");
  }
};

TEST_F(SecureWindowTest, AListenerTalksSecurelyWithANewConnector) {
  const int port = StartListening(kPassword, "srv");
  SecurePeer peer(kPassword, "ann", TSide::Connector);
  ASSERT_TRUE(peer.Connect(static_cast<uint16_t>(port)));
  ExpectSecureOpening(peer, "ann", "srv");
  ASSERT_TRUE(Until([&] { return Status() == "Connected to: 127.0.0.1 (secure)"; })) << Status();

  Send("hello, ann");
  ASSERT_TRUE(PeerShows(peer, 3));
  EXPECT_EQ(peer.Lines[2], "< srv >: hello, ann");
  peer.Say("hello, srv");
  ASSERT_TRUE(TranscriptHas(4));
  EXPECT_EQ(Transcript()[3], "< ann >: hello, srv");

  // The peer leaves with the clean close: said before the window asks to listen again.
  Expect(CloseUntouched());
  peer.Leave();
  ASSERT_TRUE(Until([&] { return dialogCaptions.size() == 2; }));
  const Lines lines = Transcript();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "*** The other side left.");
  EXPECT_EQ(lines.back(), "*** Not listening.") << "the dialog was closed";
  EXPECT_FALSE(form->ServerSocket->Active());
  EXPECT_FALSE(form->Server1->Checked());
  EXPECT_FALSE(chatpeer::Reachable(static_cast<uint16_t>(port)));
  EXPECT_TRUE(ErrorBoxes().empty());
}

TEST_F(SecureWindowTest, AConnectorTalksSecurelyWithANewListenerAndLeavesCleanly) {
  SecurePeer peer(kPassword, "bob", TSide::Listener);
  const uint16_t port = peer.Listen();
  Expect(Connect("127.0.0.1", port, kPassword, "cli"));
  tk::ChooseMenuItem(form->Client1);
  ASSERT_TRUE(Until([&] {
    peer.Accept();
    peer.Poll();
    return peer.Kind() == proto::TChannelKind::Secure;
  })) << "the window waits a second for an old listener, then speaks the secure channel";
  ExpectSecureOpening(peer, "bob", "cli");
  ASSERT_TRUE(Until([&] { return Status().ends_with(" (secure)"); })) << Status();

  Expect(CloseUntouched());  // Disconnect opens the Server Setup dialog
  tk::ChooseMenuItem(form->Disconnect2);
  ASSERT_TRUE(Until([&] {
    peer.Poll();
    return peer.Ended;
  }));
  EXPECT_EQ(peer.Lines.back(), "*** The other side left.");
}

// Another password: the listener says that the connector did not prove it, waits before it
// answers the next one, and goes on listening.
TEST_F(SecureWindowTest, AnotherPasswordIsNotProvedAndTheWindowGoesOnListening) {
  const int port = StartListening(kPassword, "srv");
  SecurePeer guess("a wrong guess", "eve", TSide::Connector);
  ASSERT_TRUE(guess.Connect(static_cast<uint16_t>(port)));
  ASSERT_TRUE(Until([&] {
    guess.Poll();
    return !Transcript().empty() && Transcript().back().find("did not prove") != std::string::npos;
  }));
  EXPECT_EQ(Transcript().back(),
            "*** 127.0.0.1 did not prove the password; the next connector is answered in 2 s.");
  ASSERT_TRUE(PeerShows(guess, 1));
  EXPECT_EQ(guess.Lines.back(), "*** The other side's password is different. Closed.");
  EXPECT_EQ(dialogCaptions, Lines{"Server Setup"}) << "no new Server Setup for a stranger";
  EXPECT_TRUE(form->ServerSocket->Active());
  EXPECT_EQ(Status(), "Listening on port " + std::to_string(port) + "...");
  EXPECT_TRUE(ErrorBoxes().empty());
}

// Secure peers only: an old connector is refused, and the window goes on listening.
TEST_F(SecureWindowTest, SecurePeersOnlyRefusesAnOldConnector) {
  ChatSecureOnly = true;
  const int port = StartListening(kPassword, "srv");
  WirePeer old(kPassword);
  ASSERT_TRUE(old.Connect(static_cast<uint16_t>(port)));
  ASSERT_TRUE(Until([&] {
    return !Transcript().empty() && Transcript().back().find("runs an old") != std::string::npos;
  }));
  EXPECT_EQ(Transcript().back(),
            "*** 127.0.0.1 runs an old version; secure peers only is on. Closed.");
  EXPECT_TRUE(PeerSeesClose(old));
  old.Poll();
  EXPECT_TRUE(old.Lines.empty()) << "nothing sealed under the password went to it";
  EXPECT_TRUE(form->ServerSocket->Active());
  ChatSecureOnly = false;
}

}  // namespace
