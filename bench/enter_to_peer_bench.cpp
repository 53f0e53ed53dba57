// From Enter in the chat window's input line to the bytes at a loopback peer, against a plain
// ::send of the same bytes to the same kind of peer. The window runs in this process on Qt's
// offscreen platform, driven through the test seam as its user drives it; it is connected in
// client mode to a peer made of plain system sockets (the chat tests' raw peer). Each timed step
// starts as Enter goes down (the line is in the input line already) and ends when the peer's socket
// holds the whole message. After the runs, one line gives the difference of the medians in
// microseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/ratio_main.h"
#include "chat/main.h"
#include "cipher/Blowfish.h"
#include "dialogs/setup.h"
#include "protocol/old_wire.h"
#include "protocol/texts.h"
#include "tests/chat/raw_peer.h"
#include "toolkit/testing.h"

using namespace proto;

namespace {

using TClock = std::chrono::steady_clock;

const std::string Password = "harbor lights";
const std::string Nick = "marguerite";
const std::string Text = "did you get the file I sent yesterday?";

// The wire text of a message, sealed as the chat seals it.
std::string WireOf(const std::string& Plain) {
  TBlowfish blow(nullptr);
  blow.SetIVString(std::string(VectorText));
  blow.SetKeyString(Password);
  std::string wire;
  blow.EncryptString(Plain, wire);
  return wire;
}

double Seconds(TClock::duration Elapsed) {
  return std::chrono::duration<double>(Elapsed).count();
}

// Takes in what has arrived; true while the peer is still waiting for the rest of Size bytes.
bool Waiting(rawpeer::Peer& Peer, std::size_t Size) {
  Peer.Read();
  return !Peer.Closed && Peer.Received.size() < Size;
}

// The chat window, connected in client mode to a peer of ours that has taken in the window's
// join announcement.
class TChatSide {
 public:
  TChatSide() {
    const uint16_t port = Peer.Listen();
    Application->CreateForm(ChatForm);
    Form = ChatForm;
    Form->Show();
    tk::ProcessEvents();
    // The Client Setup dialog, filled in as its user does, then "&Connect!".
    tk::SetModalHook([port](TForm* Dialog) {
      auto* setup = dynamic_cast<Tsetupform*>(Dialog);
      if (!setup) return tk::CloseFromTitleBar(Dialog);
      setup->host->SetText("127.0.0.1");
      setup->port->SetText(std::to_string(port));
      setup->passwd->SetText(Password);
      setup->nick->SetText(Nick);
      tk::Click(setup->Button1);
    });
    tk::ChooseMenuItem(Form->Client1);
    tk::SetModalHook(nullptr);
    const std::string join = WireOf(JoinAnnouncement(Nick));
    Ready = tk::ProcessEventsUntil([&] {
      return Peer.Accept() && Form->ClientSocket->Active() && !Waiting(Peer, join.size());
    });
    Ready = Ready && Peer.Received == join;
    Peer.Received.clear();
  }
  ~TChatSide() {
    delete Form;
    ChatForm = nullptr;
    ClearChatSecrets();
    tk::ProcessEvents();
  }
  TChatSide(const TChatSide&) = delete;
  TChatSide& operator=(const TChatSide&) = delete;

  rawpeer::Peer Peer;
  TChatForm* Form = nullptr;
  bool Ready = false;
};

std::unique_ptr<TChatSide> Chat;

void EnterToPeer(benchmark::State& State) {
  if (!Chat) Chat = std::make_unique<TChatSide>();
  if (!Chat->Ready) return State.SkipWithError("the chat window did not connect to the peer");
  const std::string wire = WireOf(ChatLine(Nick, Text));
  TChatForm* form = Chat->Form;
  rawpeer::Peer& peer = Chat->Peer;
  for (auto _ : State) {
    form->Edit1->SetText(Text);
    const auto started = TClock::now();
    tk::KeyDown(form->Edit1, VK_RETURN);
    // Qt writes what it can at once; anything left goes out from the event loop.
    while (Waiting(peer, wire.size())) tk::ProcessEvents();
    State.SetIterationTime(Seconds(TClock::now() - started));
    if (peer.Received != wire) return State.SkipWithError("the peer got other bytes");
    peer.Received.clear();
    tk::ProcessEvents();  // what the window does after the line went out, such as painting
  }
}

void PlainSend(benchmark::State& State) {
  rawpeer::Peer peer;
  rawpeer::Peer writer;
  writer.Connect(peer.Listen());
  while (!peer.Accept()) {
  }
  const std::string wire = WireOf(ChatLine(Nick, Text));
  for (auto _ : State) {
    const auto started = TClock::now();
    writer.Write(wire);
    while (Waiting(peer, wire.size())) {
    }
    State.SetIterationTime(Seconds(TClock::now() - started));
    if (peer.Received != wire) return State.SkipWithError("the peer got other bytes");
    peer.Received.clear();
  }
}

constexpr int Repetitions = 15;
BENCHMARK(EnterToPeer)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->Repetitions(Repetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(PlainSend)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->Repetitions(Repetitions)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::Initialize(argc, argv)) return 1;
  tk::InitForTests(argc, argv);  // Qt's offscreen platform
  bench::RatioReporter reporter;
  bench::Run(reporter);
  Chat.reset();
  tk::FinishTests();

  const double chat = reporter.Of("EnterToPeer"), plain = reporter.Of("PlainSend");
  if (chat <= 0 || plain <= 0) return 1;
  const double difference = chat - plain;  // microseconds, the unit of both cases
  std::printf(
      "difference Enter in the chat window over a plain send, to the bytes at a loopback "
      "peer (at most 1000 us): %.1f us, %s\n",
      difference, bench::Verdict(difference < 1000));
  return 0;
}
