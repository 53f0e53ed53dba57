// From Enter in the chat window's input line to the bytes at a loopback peer, against a plain
// ::send of the same bytes to the same kind of peer. The window runs in this process on Qt's
// offscreen platform, driven through the test seam as its user drives it; it is connected in
// client mode to a peer made of plain system sockets (the chat tests' raw peer). Two windows, one
// for each kind of peer: an old copy, which announces itself as it accepts, and a secure one,
// whose protocol is a connection object of the listener's fed from the raw socket. Each timed
// step starts as Enter goes down (the line is in the input line already) and ends when the
// peer's socket holds the whole message; the secure peer opens the frame after the timed part.
// After the runs, one line for each kind gives the difference of the medians in microseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/enter_line.h"
#include "bench/ratio_main.h"
#include "chat/main.h"
#include "cipher/Blowfish.h"
#include "dialogs/setup.h"
#include "protocol/connection.h"
#include "protocol/handshake_gate.h"
#include "protocol/old_wire.h"
#include "protocol/secure_session.h"
#include "protocol/texts.h"
#include "tests/support/raw_peer.h"
#include "toolkit/testing/testing.h"

using namespace proto;

namespace {

using TClock = std::chrono::steady_clock;

using bench::Nick;
using bench::Password;
using bench::PeerNick;
using bench::Text;
using bench::WireOf;

double Seconds(TClock::duration Elapsed) {
  return std::chrono::duration<double>(Elapsed).count();
}

// Takes in what has arrived; true while the peer is still waiting for the rest of Size bytes.
bool Waiting(rawpeer::Peer& Peer, std::size_t Size) {
  Peer.Read();
  return !Peer.Closed && Peer.Received.size() < Size;
}

enum class TPeerKind { Old, Secure };

// The chat window, connected in client mode to a peer of ours that has taken in the window's
// join announcement.
class TChatSide {
 public:
  explicit TChatSide(TPeerKind Kind) : Kind(Kind) {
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
    Ready = tk::ProcessEventsUntil([&] { return Peer.Accept() && Form->ClientSocket->Active(); });
    if (Ready) Ready = Kind == TPeerKind::Old ? JoinAsOldCopy() : JoinSecurely();
    Ready = Ready && Form->ClientSocket->Active();
    Peer.Received.clear();
  }
  ~TChatSide() {
    delete Form;
    if (ChatForm == Form) ChatForm = nullptr;
    tk::ProcessEvents();
  }
  TChatSide(const TChatSide&) = delete;
  TChatSide& operator=(const TChatSide&) = delete;

  // The bytes that one chat line of the window's takes on this peer's wire.
  std::size_t WireSize(const std::string& Plain) const {
    return Kind == TPeerKind::Old
               ? WireOf(Plain).size()
               : TSecureSession::FrameHeadBytes + Plain.size() + TSecureSession::MinFrame;
  }
  // Whether what the peer holds is exactly the line Plain, and takes it.
  bool Got(const std::string& Plain) {
    if (Kind == TPeerKind::Old) return Peer.Received == WireOf(Plain);
    const TStep step = Secure->Receive(Peer.Received, Password, TClock::now());
    return step.Send.empty() && !step.Close && step.Lines.size() == 1 &&
           step.Lines[0] == TShown{TShown::TKind::Message, Plain};
  }

  const TPeerKind Kind;
  rawpeer::Peer Peer;
  TChatForm* Form = nullptr;
  bool Ready = false;

 private:
  // An old copy announces itself as it accepts; the window answers with its own join.
  bool JoinAsOldCopy() {
    Peer.Write(WireOf(JoinAnnouncement(PeerNick)));
    const std::string join = WireOf(JoinAnnouncement(Nick));
    return tk::ProcessEventsUntil([&] { return !Waiting(Peer, join.size()); }) &&
           Peer.Received == join;
  }
  // The window waits for an old listener's join, hears none and begins the handshake; the peer
  // answers as a listening copy does until the window's join frame has opened.
  bool JoinSecurely() {
    Secure = std::make_unique<TConnection>(TSide::Listener, PeerBlow, "window",
                                           TConnectionSettings{}, &Gate);
    bool joined = false, failed = false;
    auto take = [&](const TStep& Step) {
      if (!Step.Send.empty()) Peer.Write(Step.Send);
      for (const TShown& line : Step.Lines)
        joined = joined || line == TShown{TShown::TKind::Message, JoinAnnouncement(Nick)};
      failed = failed || Step.Close;
    };
    take(Secure->Open(Password, PeerNick, TClock::now()));
    const bool done = tk::ProcessEventsUntil([&] {
      Peer.Read();
      if (!Peer.Received.empty()) take(Secure->Receive(Peer.Received, Password, TClock::now()));
      Peer.Received.clear();
      return joined || failed || Peer.Closed;
    });
    return done && joined && !failed && Secure->Kind() == TChannelKind::Secure;
  }

  TBlowfish PeerBlow{nullptr};
  THandshakeGate Gate;
  std::unique_ptr<TConnection> Secure;
};

std::unique_ptr<TChatSide> OldChat, SecureChat;

void EnterTo(benchmark::State& State, std::unique_ptr<TChatSide>& Chat, TPeerKind Kind) {
  if (!Chat) Chat = std::make_unique<TChatSide>(Kind);
  if (!Chat->Ready) return State.SkipWithError("the chat window did not connect to the peer");
  const std::string line = ChatLine(Nick, Text);
  const std::size_t size = Chat->WireSize(line);
  TChatForm* form = Chat->Form;
  rawpeer::Peer& peer = Chat->Peer;
  for (auto _ : State) {
    form->Edit1->SetText(Text);
    const auto started = TClock::now();
    tk::KeyDown(form->Edit1, VK_RETURN);
    // Qt writes what it can at once; anything left goes out from the event loop.
    while (Waiting(peer, size)) tk::ProcessEvents();
    State.SetIterationTime(Seconds(TClock::now() - started));
    if (!Chat->Got(line)) return State.SkipWithError("the peer got other bytes");
    peer.Received.clear();
    tk::ProcessEvents();  // what the window does after the line went out, such as painting
  }
}

void EnterToPeer(benchmark::State& State) {
  EnterTo(State, OldChat, TPeerKind::Old);
}

void EnterToSecurePeer(benchmark::State& State) {
  EnterTo(State, SecureChat, TPeerKind::Secure);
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
BENCHMARK(EnterToSecurePeer)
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
  OldChat.reset();
  SecureChat.reset();
  ClearChatSecrets();
  tk::FinishTests();

  const double old = reporter.Of("EnterToPeer"), secure = reporter.Of("EnterToSecurePeer"),
               plain = reporter.Of("PlainSend");
  if (old <= 0 || secure <= 0 || plain <= 0) return 1;
  // Microseconds, the unit of every case.
  std::printf(
      "difference Enter in the chat window over a plain send, to the bytes at a loopback "
      "peer (at most 1000 us): %.1f us, %s\n",
      old - plain, bench::Verdict(old - plain < 1000));
  std::printf(
      "difference Enter in the chat window, secure channel, over a plain send, to the bytes of "
      "the frame at a loopback peer (at most 1 ms more): %.1f us, %s\n",
      secure - plain, bench::Verdict(secure - plain < 1000));
  return 0;
}
