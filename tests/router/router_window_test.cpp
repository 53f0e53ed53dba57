// The listening window behind a real router: miniupnpd in a namespace of its own, with peers
// that come from outside, in a third. tests/router/router_test.sh makes the network, starts the
// router as each case wants it and runs these tests in the LAN namespace; run alone, they skip.
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "dialogs/setup.h"
#include "netns_scope.h"
#include "tests/support/chat_window_fixture.h"
#include "tests/support/secure_peer.h"
#include "toolkit/router/upnp_gateway.h"

namespace {

using chatpeer::SecurePeer;
using chatpeer::WirePeer;
using routertest::Env;

const std::string kPassword = "behind the router";

class RouterWindow : public ChatWindowTest {
 protected:
  void SetUp() override {
    if (Env("NVK_ROUTER_NETNS").empty())
      GTEST_SKIP() << "needs the network of tests/router/router_test.sh";
    ChatWindowTest::SetUp();
    outsideIp = Env("NVK_OUTSIDE_IP");
    peerIp = Env("NVK_PEER_IP");
    lanIp = Env("NVK_LAN_IP");
    how = Env("NVK_EXPECT_HOW");
    port = chatpeer::FreePort();
  }

  // The Server Setup dialog with "Open the port on the router" as Open says.
  DialogAnswer ListenWith(bool Open) {
    return [this, Open](TForm* Dialog) {
      auto* setup = dynamic_cast<Tsetupform*>(Dialog);
      ASSERT_NE(setup, nullptr);
      setup->sport->SetText(std::to_string(port));
      setup->spasswd->SetText(kPassword);
      setup->snick->SetText("ann");
      setup->CheckBox3->SetChecked(Open);
      tk::Click(setup->Button2);
    };
  }

  void StartListening(bool Open = true) {
    Expect(ListenWith(Open));
    tk::ChooseMenuItem(form->Server1);
    ASSERT_TRUE(form->ServerSocket->Active());
  }

  static bool IsRouterNote(const std::string& Line) {
    for (const char* head : {"*** Port ", "*** No router ", "*** The router "})
      if (Line.rfind(head, 0) == 0) return true;
    return false;
  }

  // The router's note, once it has come; empty when none came within the user's wait. Only the
  // lines from the From-th on count: the transcript keeps the notes of earlier listeners.
  std::string RouterNote(std::size_t From = 0) {
    std::string note;
    Until(
        [&] {
          const Lines lines = Transcript();
          for (std::size_t i = From; i < lines.size(); ++i)
            if (IsRouterNote(lines[i])) note = lines[i];
          return !note.empty();
        },
        TRouterPort::AnswerWithinMs + 1000);
    return note;
  }

  std::string OpenedNote(int External) const {
    return "*** Port " + std::to_string(External) + " on the router leads here (" + how +
           "): others reach you at " + outsideIp + ":" + std::to_string(External) + ".";
  }

  // What the router forwards now, as "external-port internal-address:port" lines.
  static std::vector<std::string> Forwardings() {
    const std::string rules =
        routertest::Output({"ip", "netns", "exec", Env("NVK_ROUTER_NETNS"), "nft", "list", "chain",
                            "inet", "filter", "prerouting_miniupnpd"});
    std::vector<std::string> found;
    std::istringstream lines(rules);
    for (std::string line; std::getline(lines, line);) {
      const auto dport = line.find("dport ");
      const auto to = line.find("dnat ip to ");
      if (dport == line.npos || to == line.npos) continue;
      std::istringstream port(line.substr(dport + 6));
      std::string external;
      port >> external;
      found.push_back(external + " " + line.substr(to + 11));
    }
    return found;
  }

  std::string Forwarding(int External) const {
    return std::to_string(External) + " " + lanIp + ":" + std::to_string(port);
  }

  static bool Holds(const std::string& Forwarding) {
    const auto all = Forwardings();
    return std::find(all.begin(), all.end(), Forwarding) != all.end();
  }

  // None may outlive the listener by more than 2 s.
  bool GoneWithinTwoSeconds(const std::string& Forwarding) {
    return Until([&] { return !Holds(Forwarding); }, 2000);
  }

  // A peer's connection, made from the outside namespace to the router's outside address.
  template <class Peer>
  bool ConnectFromOutside(Peer& P, int External) {
    routertest::InNetns outside(Env("NVK_OUTSIDE_NETNS"));
    return P.Connect(static_cast<uint16_t>(External), peerIp.c_str(), outsideIp.c_str());
  }

  // The external port that the note names.
  static int ExternalPortOf(const std::string& Note) {
    return std::atoi(Note.c_str() + std::string("*** Port ").size());
  }

  std::string outsideIp, peerIp, lanIp, how;
  int port = 0;
};

// Each conversation ends with the peer's leaving: the listener closes, and the dialog comes
// again. The last answer leaves the router alone, and the forwarding goes.
TEST_F(RouterWindow, ForwardsThePortToANewAndAnOldPeerFromOutside) {
  StartListening();
  ASSERT_EQ(RouterNote(), OpenedNote(port));
  EXPECT_TRUE(Holds(Forwarding(port)));

  SecurePeer fresh(kPassword, "bob", proto::TSide::Connector);
  ASSERT_TRUE(ConnectFromOutside(fresh, port));
  ASSERT_TRUE(Until([&] {
    fresh.Poll();
    return Status() == "Connected to: " + peerIp + " (secure)";
  })) << Status();
  fresh.Say("hello from outside");
  ASSERT_TRUE(Until([&] {
    fresh.Poll();
    return !Transcript().empty() && Transcript().back() == "< bob >: hello from outside";
  }));
  Send("hello, bob");
  ASSERT_TRUE(Until([&] {
    fresh.Poll();
    return !fresh.Lines.empty() && fresh.Lines.back() == "< ann >: hello, bob";
  }));
  Expect(ListenWith(true));
  const std::size_t before = Transcript().size();
  fresh.Leave();
  ASSERT_TRUE(Until([&] { return dialogCaptions.size() == 2; }));
  ASSERT_EQ(RouterNote(before), OpenedNote(port)) << "asked again as the window listens again";

  WirePeer old(kPassword, "carol");
  ASSERT_TRUE(ConnectFromOutside(old, port));
  Opened(old);
  EXPECT_EQ(Status(), "Connected to: " + peerIp + " (old protocol)");
  old.Say("< carol >: an old copy, from outside");
  ASSERT_TRUE(TranscriptHas(1));
  Send("welcome, carol");
  ASSERT_TRUE(PeerHas(old, 2));
  EXPECT_EQ(old.Lines.back(), "< ann >: welcome, carol");

  Expect(ListenWith(false));
  old.Close();
  ASSERT_TRUE(Until([&] { return dialogCaptions.size() == 3; }));
  EXPECT_TRUE(form->ServerSocket->Active());
  EXPECT_TRUE(GoneWithinTwoSeconds(Forwarding(port)))
      << "the listener that closed after the conversation took it back";
}

TEST_F(RouterWindow, DisconnectTakesTheForwardingBack) {
  StartListening();
  ASSERT_EQ(RouterNote(), OpenedNote(port));
  ASSERT_TRUE(Holds(Forwarding(port)));
  tk::ChooseMenuItem(form->Disconnect2);
  EXPECT_FALSE(form->ServerSocket->Active());
  EXPECT_TRUE(GoneWithinTwoSeconds(Forwarding(port)));
}

TEST_F(RouterWindow, ChoosingClientTakesTheForwardingBack) {
  StartListening();
  ASSERT_EQ(RouterNote(), OpenedNote(port));
  ASSERT_TRUE(Holds(Forwarding(port)));
  Expect([](TForm* Dialog) { Dialog->Close(); });
  tk::ChooseMenuItem(form->Client1);
  EXPECT_TRUE(GoneWithinTwoSeconds(Forwarding(port)));
}

TEST_F(RouterWindow, ClosingTheWindowTakesTheForwardingBackBeforeItIsGone) {
  StartListening();
  ASSERT_EQ(RouterNote(), OpenedNote(port));
  ASSERT_TRUE(Holds(Forwarding(port)));
  delete form;
  form = nullptr;
  ChatForm = nullptr;
  EXPECT_FALSE(Holds(Forwarding(port)));
}

TEST_F(RouterWindow, WithoutTheCheckBoxTheRouterIsNotAsked) {
  StartListening(false);
  EXPECT_EQ(RouterNote(), "");
  EXPECT_TRUE(Forwardings().empty());
}

TEST_F(RouterWindow, AListenerThatFailedAsksNothing) {
  // Another program holds the port on every address.
  const int holder = socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  any.sin6_port = htons(static_cast<uint16_t>(port));
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  Expect(ListenWith(true));
  tk::ChooseMenuItem(form->Server1);
  EXPECT_FALSE(form->ServerSocket->Active());
  EXPECT_EQ(Transcript().front(),
            "*** Could not listen on port " + std::to_string(port) + ": another program holds it.");
  EXPECT_EQ(RouterNote(), "");
  EXPECT_TRUE(Forwardings().empty());
  close(holder);
}

// The dialog filled in with the box on, then closed from its title bar: nothing listens and
// the router hears nothing.
TEST_F(RouterWindow, ClosingServerSetupAsksTheRouterNothing) {
  Expect([this](TForm* Dialog) {
    auto* setup = dynamic_cast<Tsetupform*>(Dialog);
    ASSERT_NE(setup, nullptr);
    setup->sport->SetText(std::to_string(port));
    setup->spasswd->SetText(kPassword);
    setup->snick->SetText("ann");
    setup->CheckBox3->SetChecked(true);
    tk::CloseFromTitleBar(Dialog);
  });
  tk::ChooseMenuItem(form->Server1);
  EXPECT_FALSE(form->ServerSocket->Active());
  EXPECT_FALSE(chatpeer::Reachable(static_cast<uint16_t>(port)));
  EXPECT_EQ(RouterNote(), "");
  EXPECT_TRUE(Forwardings().empty());
}

TEST_F(RouterWindow, NoRouterSaysWhereToForward) {
  StartListening();
  EXPECT_EQ(RouterNote(), "*** No router opened port " + std::to_string(port) +
                              ": others outside this network reach you only if the router "
                              "forwards it to " +
                              lanIp + ".");
}

// Another computer of the LAN holds the port: the router gives another, and that is the one
// others reach.
TEST_F(RouterWindow, APortTakenByAnotherComputerGivesAnotherPort) {
  const std::string other = "10.77.0.3";
  {
    router::TMiniUpnp upnp(std::chrono::milliseconds(1000));
    std::string local;
    ASSERT_TRUE(upnp.Discover(local));
    ASSERT_EQ(upnp.AddTcp(static_cast<uint16_t>(port), static_cast<uint16_t>(port), other, 600), 0);
  }
  const std::string theirs = std::to_string(port) + " " + other + ":" + std::to_string(port);
  ASSERT_TRUE(Holds(theirs));
  StartListening();
  const std::string note = RouterNote();
  const int external = ExternalPortOf(note);
  ASSERT_NE(external, port) << note;
  EXPECT_EQ(note, OpenedNote(external));
  EXPECT_TRUE(Holds(Forwarding(external)));

  WirePeer old(kPassword, "dave");
  ASSERT_TRUE(ConnectFromOutside(old, external));
  Opened(old);
  EXPECT_EQ(Status(), "Connected to: " + peerIp + " (old protocol)");

  tk::ChooseMenuItem(form->Disconnect2);
  EXPECT_TRUE(GoneWithinTwoSeconds(Forwarding(external)));
  EXPECT_TRUE(Holds(theirs)) << "the other computer's forwarding stays";
}

// A gateway that answers the discovery but then stalls, or sends junk: the user still hears
// within the wait, and the window closes without hanging on it.
TEST_F(RouterWindow, AHostileRouterStillEndsInANote) {
  StartListening();
  const std::string note = RouterNote();
  EXPECT_TRUE(note == "*** The router did not open port " + std::to_string(port) +
                          ": no answer within 5 s." ||
              note.rfind("*** No router opened port " + std::to_string(port) + ":", 0) == 0)
      << note;
  Send("still here");
  EXPECT_EQ(Transcript().back(), "*** Not sent: not connected.") << "the window goes on";
  delete form;
  form = nullptr;
  ChatForm = nullptr;
}

// A device that is not the router, or sends its requests elsewhere, answers the discovery:
// nothing is asked of it, and the user hears that no router opened the port, not that some
// address leads here.
TEST_F(RouterWindow, OnlyTheRouterIsAsked) {
  // Where a control URL names this computer's loopback, something listens there.
  int trap = -1;
  if (const std::string port = Env("NVK_TRAP_PORT"); !port.empty()) {
    trap = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int yes = 1;
    setsockopt(trap, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ASSERT_EQ(bind(trap, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(trap, 8), 0);
  }
  StartListening();
  const std::string note = RouterNote();
  EXPECT_EQ(note.rfind("*** No router opened port " + std::to_string(port) + ":", 0), 0u) << note;
  // Whatever the device got: nothing where it is not the gateway; where it is, its description
  // once, and nothing more.
  const bool atTheGateway = !Env("NVK_DESCRIPTION_FETCHED").empty();
  std::ifstream log(Env("NVK_FAKE_LOG"));
  const std::string ready = [&] {
    std::string line;
    std::getline(log, line);
    return line;
  }();
  EXPECT_EQ(ready.rfind("ready ", 0), 0u);
  std::vector<std::string> asked;
  for (std::string line; std::getline(log, line);)
    if (line.rfind("port ", 0) == 0) asked.push_back(line);
  EXPECT_EQ(asked.size(), atTheGateway ? 1u : 0u);
  for (const std::string& line : asked)
    EXPECT_NE(line.find(" GET /rootDesc.xml "), line.npos) << "asked: " << line;
  if (trap >= 0) {
    EXPECT_LT(accept(trap, nullptr, nullptr), 0) << "a request went to this computer's loopback";
    close(trap);
  }
  tk::ChooseMenuItem(form->Disconnect2);
}

}  // namespace
