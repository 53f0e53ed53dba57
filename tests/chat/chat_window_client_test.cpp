// The window in client mode: connecting, the status panel, the connection closing, and the
// attempts that fail.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "chat/socket_notes.h"
#include "dialogs/setup.h"
#include "tests/support/chat_window_fixture.h"

namespace {

using chatpeer::WirePeer;

// The window and every peer in this file share one password, so each side can read what the other
// sealed; a peer built with another password would see only unreadable messages.
const std::string kPassword = "harbor lights";

// Helpers that drive the window through its Client Setup dialog and hook its connect handler; each
// test starts from a fresh window given by ChatWindowTest.
class ClientModeTest : public ChatWindowTest {
 protected:
  // Connects the window to Peer, which listens; Peer gets the join announcement.
  void Join(WirePeer& Peer) {
    // The peer listens on a port of its own choosing before the dialog is answered, so the
    // window's connection attempt finds a listener at once.
    const uint16_t port = Peer.Listen();
    ConnectTo(Peer, port, kPassword, "cli");
    ASSERT_TRUE(PeerHas(Peer, 1));
    // Exactly one line arrives on connect, the join announcement with the nickname typed in the
    // dialog; tests then expect "< cli >: " before every line the window sends.
    EXPECT_EQ(Peer.Lines, Lines{"**** cli has entered the chat."});
  }
  // Runs Also right after the window's own ClientSocketConnect.
  void AfterConnect(std::function<void(TCustomWinSocket*)> Also) {
    // The handler in place is copied into the new lambda, so the window's own ClientSocketConnect
    // still runs first; call this before the connection is made, or Also never runs.
    auto handler = form->ClientSocket->OnConnect;
    form->ClientSocket->OnConnect = [handler, Also](TObject* Sender, TCustomWinSocket* Socket) {
      handler(Sender, Socket);
      Also(Socket);
    };
  }
};

TEST_F(ClientModeTest, ConnectsAndTalksBothWays) {
  WirePeer peer(kPassword);
  Join(peer);
  EXPECT_FALSE(form->ServerMode);
  EXPECT_FALSE(form->Server1->Checked());
  EXPECT_EQ(dialogCaptions, Lines{"Client Setup"});

  peer.Say("**** host has entered the chat.");
  ASSERT_TRUE(TranscriptHas(1));
  peer.Say("< host >: welcome");
  ASSERT_TRUE(TranscriptHas(2));
  EXPECT_EQ(Transcript(), (Lines{"**** host has entered the chat.", "< host >: welcome"}));

  Send("thanks");
  ASSERT_TRUE(PeerHas(peer, 2));
  EXPECT_EQ(peer.Lines[1], "< cli >: thanks");
  EXPECT_EQ(Transcript().back(), "< cli >: thanks") << "the client never empties its transcript";
  // Two lines from the peer plus the window's own echo of "thanks" make three.
  EXPECT_EQ(Transcript().size(), 3u);
}

TEST_F(ClientModeTest, StatusNamesThePeerOnceTheReverseLookupAnswers) {
  std::string atConnect;
  AfterConnect([&](TCustomWinSocket*) { atConnect = Status(); });
  WirePeer peer(kPassword);
  Join(peer);
  // The status is read inside the connect handler, before the reverse lookup can have answered, so
  // only the prefix is there yet.
  EXPECT_EQ(atConnect, "Connected to: ") << "the name comes later, without waiting for it";
  const std::string named = ConnectedToNameOf(chatpeer::FirstLoopback);
  EXPECT_TRUE(Until([&] { return Status() == named; })) << Status();
}

TEST_F(ClientModeTest, ALookupThatAnswersAfterTheCloseLeavesTheStatusEmpty) {
  bool answered = false;
  AfterConnect([&](TCustomWinSocket* Socket) {
    // A second lookup of the same address answers after the window's own.
    Socket->LookupRemoteHost([&](const std::string&) { answered = true; });
    form->ClientSocket->SetActive(false);
  });
  WirePeer peer(kPassword);
  const uint16_t port = peer.Listen();
  Expect(Connect("127.0.0.1", port, kPassword, "cli"));
  tk::ChooseMenuItem(form->Client1);
  ASSERT_TRUE(Until([&] { return answered; }));
  // The flag only shows the second lookup answered; one more pass of the event loop lets any
  // callback queued with it run before the status is read.
  tk::ProcessEvents();
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(Transcript(), Lines{"*** Disconnected."});
}

TEST_F(ClientModeTest, PeerLeavingShowsDisconnectedAndEmptiesTheStatus) {
  WirePeer peer(kPassword);
  Join(peer);
  ASSERT_TRUE(Until([&] { return Status() == ConnectedToNameOf(chatpeer::FirstLoopback); }));

  peer.Say("< host >: last words");
  peer.Close();
  // The close is awaited on the socket rather than on the transcript, so both lines are in place
  // when compared.
  ASSERT_TRUE(Until([&] { return !form->ClientSocket->Active(); }));
  EXPECT_EQ(Transcript(), (Lines{"< host >: last words", "*** Disconnected."}));
  EXPECT_EQ(Status(), "");
  EXPECT_FALSE(form->Server1->Checked());
  EXPECT_EQ(dialogCaptions, Lines{"Client Setup"}) << "the client side opens no dialog";

  // With the connection gone, Enter still echoes the line and then adds the notice, which becomes
  // the transcript's last line.
  Send("hello?");
  EXPECT_EQ(Transcript().back(), "*** Not sent: not connected.");
}

TEST_F(ClientModeTest, PeerAbortingIsAnErrorLineAndAClose) {
  WirePeer peer(kPassword);
  Join(peer);
  // The error text after "it broke (" comes from the system and may vary, so only the prefix is
  // compared.
  peer.Abort();
  ASSERT_TRUE(Until([&] { return !form->ClientSocket->Active(); }));
  ASSERT_EQ(Transcript().size(), 2u);
  EXPECT_TRUE(Transcript()[0].starts_with("*** The connection to 127.0.0.1 ended: it broke ("))
      << Transcript()[0];
  EXPECT_EQ(Transcript()[1], "*** Disconnected.");
  EXPECT_EQ(Status(), "");
  EXPECT_TRUE(ErrorBoxes().empty());
}

TEST_F(ClientModeTest, ClientWhileConnectedLeavesTheOldPeerForTheNewOne) {
  WirePeer old(kPassword);
  Join(old);
  old.Say("< old >: hi");
  ASSERT_TRUE(TranscriptHas(1));

  WirePeer next(kPassword);
  const uint16_t port = next.Listen();
  // While runs its checks inside the dialog before the Connect answer fills it in, proving the old
  // connection is still open while the dialog is shown.
  Expect(While(
      [&](TForm*) {
        EXPECT_TRUE(form->ClientSocket->Active()) << "kept while the dialog may be closed";
        EXPECT_EQ(Transcript(), (Lines{"< old >: hi"}));
        EXPECT_TRUE(Status().starts_with("Connected to: ")) << Status();
      },
      Connect("127.0.0.1", port, kPassword, "cli2")));
  tk::ChooseMenuItem(form->Client1);
  // The old peer sees its close only after the dialog is accepted, and the transcript gets the
  // Disconnected line before the new attempt.
  EXPECT_TRUE(PeerSeesClose(old));
  EXPECT_EQ(Transcript(), (Lines{"< old >: hi", "*** Disconnected."}));
  ASSERT_TRUE(Until([&] { return next.Accept() && form->ClientSocket->Active(); }));
  ASSERT_TRUE(PeerHas(next, 1));
  EXPECT_EQ(next.Lines, Lines{"**** cli2 has entered the chat."});
  EXPECT_TRUE(Status().starts_with("Connected to: "));

  Send("new line");
  ASSERT_TRUE(PeerHas(next, 2));
  EXPECT_EQ(next.Lines[1], "< cli2 >: new line");
  // The old peer never got more than its join announcement, so nothing sent after the switch
  // reached it.
  EXPECT_EQ(old.Lines.size(), 1u);
}

// A listener on 127.0.0.2 whose queue is full: a connection attempt to it stays pending.
class Blackhole {
 public:
  // The socket is bound to port 0, so the system picks a free port, which getsockname then reads
  // back; a backlog of 0 with four nonblocking connects fills the queue, and a further connect to
  // it gets no answer.
  Blackhole() {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, chatpeer::SecondLoopback, &address.sin_addr);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    for (int& filler : fillers) {
      filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
  }
  // The fillers are closed before the listener, each only once.
  ~Blackhole() {
    for (int filler : fillers) ::close(filler);
    ::close(listener);
  }
  int listener = -1;
  int fillers[4] = {};
  uint16_t port = 0;
};

// Choosing Client again while an attempt is pending cancels it, so the dialog may change host.
TEST_F(ClientModeTest, ClientCancelsAnAttemptStillPending) {
  Blackhole hole;
  Expect(Connect(chatpeer::SecondLoopback, hole.port, kPassword, "cli"));
  tk::ChooseMenuItem(form->Client1);
  // The predicate never holds, so this just runs the event loop for 200 ms while the attempt stays
  // pending.
  tk::ProcessEventsUntil([] { return false; }, 200);
  ASSERT_FALSE(form->ClientSocket->Active()) << "the attempt is still pending";

  WirePeer peer(kPassword);
  const uint16_t port = peer.Listen();
  Expect(Connect("127.0.0.1", port, kPassword, "cli"));
  tk::ChooseMenuItem(form->Client1);
  ASSERT_TRUE(Until([&] { return peer.Accept() && form->ClientSocket->Active(); }));
  ASSERT_TRUE(PeerHas(peer, 1));
  EXPECT_TRUE(ErrorBoxes().empty());
  // The first dialog was answered while the blackhole attempt hung; the second choice of Client
  // must drop it without an error box.
  Opened(peer);
}

// Once a setup dialog's modal run is over, its password edits hold nothing: the dialogs stay,
// hidden, until the program ends.
TEST_F(ClientModeTest, NoPasswordStaysInTheHiddenDialogs) {
  WirePeer peer(kPassword);
  Join(peer);
  // The dialog's edits are cleared after its modal run while the password the window uses stays in
  // ChatPassword.
  ASSERT_NE(setupform, nullptr);
  EXPECT_EQ(setupform->passwd->Text(), "");
  EXPECT_EQ(setupform->spasswd->Text(), "");
  EXPECT_EQ(ChatPassword, kPassword);

  // The Server Setup dialog takes a new password; its edit is empty again afterwards and
  // ChatPassword holds the new value.
  Expect(Listen(chatpeer::FreePort(), "a server password", "srv"));
  tk::ChooseMenuItem(form->Server1);
  EXPECT_EQ(setupform->spasswd->Text(), "");
  EXPECT_EQ(ChatPassword, "a server password");
}

TEST_F(ClientModeTest, DisconnectClosesTheConnectionAndListens) {
  WirePeer peer(kPassword);
  Join(peer);

  const int port = chatpeer::FreePort();
  Expect(Listen(port, kPassword, "srv"));
  // The Listen answer is queued first because Disconnect closes the client connection and then
  // opens Server Setup.
  tk::ChooseMenuItem(form->Disconnect2);
  EXPECT_TRUE(PeerSeesClose(peer));
  EXPECT_FALSE(form->ClientSocket->Active());
  EXPECT_EQ(Transcript(), Lines{"*** Disconnected."});
  EXPECT_TRUE(form->Server1->Checked());
  EXPECT_TRUE(form->ServerSocket->Active());
  EXPECT_EQ(Status(), "Listening on port " + std::to_string(port) + "...");
  EXPECT_EQ(dialogCaptions, (Lines{"Client Setup", "Server Setup"}));
  EXPECT_TRUE(chatpeer::Reachable(static_cast<uint16_t>(port)));
}

TEST_F(ClientModeTest, ClientWhileListeningKeepsTheListener) {
  const int listening = StartListening(kPassword, "srv");
  std::string beforeConnect = "(never connected)";
  // This wrapper reads the status before calling the window's handler, the other way round from
  // AfterConnect, to see what the Client item alone left there.
  auto handler = form->ClientSocket->OnConnect;
  form->ClientSocket->OnConnect = [&, handler](TObject* Sender, TCustomWinSocket* Socket) {
    beforeConnect = Status();
    handler(Sender, Socket);
  };

  WirePeer peer(kPassword);
  Join(peer);
  EXPECT_EQ(beforeConnect, "Listening on port " + std::to_string(listening) + "...")
      << "the Client item itself leaves the status";
  EXPECT_TRUE(Status().starts_with("Connected to: "));
  EXPECT_TRUE(form->Server1->Checked());
  EXPECT_TRUE(form->ServerSocket->Active());
  EXPECT_TRUE(chatpeer::Reachable(static_cast<uint16_t>(listening)));
}

// Lines go where the user's last choice points: Client after an accepted peer sends to the
// client connection, and a peer accepted afterwards takes the lines back to the listener.
TEST_F(ClientModeTest, LinesFollowTheModeChosenLast) {
  // Accepting the guest puts the window in server mode; the later Join must switch lines to the
  // client connection.
  const int listening = StartListening(kPassword, "srv");
  WirePeer guest(kPassword);
  ASSERT_TRUE(guest.Connect(static_cast<uint16_t>(listening)));
  ASSERT_TRUE(PeerHas(guest, 1));
  ASSERT_TRUE(form->ServerMode);

  WirePeer host(kPassword);
  Join(host);
  EXPECT_FALSE(form->ServerMode);
  Send("to the host");
  ASSERT_TRUE(PeerHas(host, 2));
  EXPECT_EQ(host.Lines[1], "< cli >: to the host");
  // Poll reads whatever has arrived; only the join announcement may be there.
  guest.Poll();
  EXPECT_EQ(guest.Lines.size(), 1u) << "nothing more for the listener's peer";

  WirePeer late(kPassword);
  // A second peer on the listener does not take the lines: the note names the guest, and server
  // mode comes back with lines going to the first guest.
  ASSERT_TRUE(late.Connect(static_cast<uint16_t>(listening)));
  ASSERT_TRUE(Until([&] {
    return Transcript().back() == "*** 127.0.0.1 connected as well; lines still go to 127.0.0.1.";
  }));
  EXPECT_TRUE(form->ServerMode);
  Send("to the guest");
  ASSERT_TRUE(PeerHas(guest, 2));
  EXPECT_EQ(guest.Lines[1], "< cli >: to the guest");
  host.Poll();
  // The host still has just its announcement and the one line sent to it.
  EXPECT_EQ(host.Lines.size(), 2u);
}

TEST_F(ClientModeTest, NobodyListeningOnLocalhostAddsOneLine) {
  const int port = chatpeer::FreePort();
  // The host name is resolved, but the error line repeats it as typed, not as its address.
  Expect(Connect("localhost", port, kPassword, "cli"));
  tk::ChooseMenuItem(form->Client1);
  ASSERT_TRUE(TranscriptHas(1));
  tk::ProcessEvents();
  const std::string refused = "*** Could not connect to localhost port " + std::to_string(port) +
                              ": nothing listens there (connection refused).";
  EXPECT_EQ(Transcript(), Lines{refused});
  EXPECT_FALSE(form->ClientSocket->Active());
  EXPECT_EQ(Status(), "");
  EXPECT_FALSE(form->Server1->Checked());
  EXPECT_TRUE(ErrorBoxes().empty());

  // Enter with nowhere to send: echoed, then said so.
  Send("anybody?");
  // Enter with no connection echoes the line, then adds the notice; the input line is still
  // cleared.
  EXPECT_EQ(Transcript(), (Lines{refused, "< cli >: anybody?", "*** Not sent: not connected."}));
  EXPECT_EQ(form->Edit1->Text(), "");
  EXPECT_TRUE(ErrorBoxes().empty());

  // Enter on an empty line says nothing and sends nothing.
  Send("");
  // An empty line adds nothing: still the three lines above.
  EXPECT_EQ(Transcript().size(), 3u);
}

// Closing the Client Setup dialog cancels: nothing connects, no box, the window as it was.
TEST_F(ClientModeTest, ClosingTheDialogConnectsNowhere) {
  Expect(CloseUntouched());
  tk::ChooseMenuItem(form->Client1);
  EXPECT_TRUE(ErrorBoxes().empty());
  EXPECT_FALSE(form->ClientSocket->Active());
  // An empty Host shows the closed dialog wrote nothing into the socket.
  EXPECT_EQ(form->ClientSocket->Host(), "");
  tk::ProcessEvents();
  EXPECT_EQ(Transcript(), Lines{});
  EXPECT_EQ(Status(), "");
  EXPECT_FALSE(form->Server1->Checked());
}

// A dialog closed while connected leaves the connection as it was.
TEST_F(ClientModeTest, ClosingTheDialogKeepsTheConnection) {
  WirePeer peer(kPassword);
  Join(peer);
  Expect(CloseUntouched());
  tk::ChooseMenuItem(form->Client1);
  tk::ProcessEvents();
  EXPECT_TRUE(form->ClientSocket->Active());
  EXPECT_TRUE(Status().starts_with("Connected to: ")) << Status();
  Send("still here");
  ASSERT_TRUE(PeerHas(peer, 2));
  EXPECT_EQ(peer.Lines[1], "< cli >: still here");
  EXPECT_EQ(ChatPassword, kPassword);
}

// A listener whose queue is full answers nothing: the window gives the attempt up and says so.
TEST_F(ClientModeTest, AnAttemptThatNothingAnswersIsGivenUp) {
  // A listener on port 0 with backlog 0 that nobody accepts from; two queued nonblocking connects
  // fill its queue, so the window's handshake is left unanswered.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = chatpeer::AddressOf(chatpeer::FirstLoopback, 0);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(fd, 0), 0);
  const uint16_t port = rawpeer::PortOf(fd);
  // Fill the queue that nobody takes from; the next connector's handshake is then ignored.
  std::vector<int> queued;
  for (int i = 0; i < 2; ++i) {
    queued.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    sockaddr_in to = chatpeer::AddressOf(chatpeer::FirstLoopback, port);
    connect(queued.back(), reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  Expect(Connect("127.0.0.1", port, kPassword, "cli"));
  tk::ChooseMenuItem(form->Client1);
  // The wait is ConnectLimitSeconds plus 5 s; the expected text names 20 s, so with a limit of 20
  // this waits up to 25000 ms.
  ASSERT_TRUE(TranscriptHas(1, (ConnectLimitSeconds + 5) * 1000));
  EXPECT_EQ(Transcript(), Lines{"*** Could not connect to 127.0.0.1 port " + std::to_string(port) +
                                ": no answer within 20 s."});
  EXPECT_FALSE(form->ClientSocket->Active());
  EXPECT_TRUE(ErrorBoxes().empty());
  for (int q : queued) close(q);
  close(fd);
}

TEST_F(ClientModeTest, AHostThatDoesNotResolveIsAnErrorLine) {
  const int port = chatpeer::FreePort();
  // Names under .invalid are reserved never to resolve, so the lookup fails for sure.
  Expect(Connect("nosuchhost.invalid", port, kPassword, "cli"));
  tk::ChooseMenuItem(form->Client1);
  ASSERT_TRUE(TranscriptHas(1));
  tk::ProcessEvents();
  EXPECT_EQ(Transcript(),
            Lines{"*** Could not connect to nosuchhost.invalid port " + std::to_string(port) +
                  ": the host name nosuchhost.invalid is not known."});
  EXPECT_FALSE(form->ClientSocket->Active());
  EXPECT_EQ(Status(), "");
  EXPECT_TRUE(ErrorBoxes().empty());

  // The Client item works again at once.
  WirePeer peer(kPassword);
  // Connecting again right after the failure shows the failed attempt left no state behind in the
  // client socket.
  Join(peer);
  Send("found you");
  ASSERT_TRUE(PeerHas(peer, 2));
  EXPECT_EQ(peer.Lines[1], "< cli >: found you");
}

}  // namespace
