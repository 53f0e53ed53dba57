// One line in the terminal face, measured from outside: nuvak --terminal runs in a
// pseudo-terminal of the bench's own and connects, typed as its user types, in client mode to a
// peer made of a plain system socket that plays an old copy (the chat tests' raw peer).
//
// - Enter to the bytes at the peer: the line is typed and drawn; the step starts as the Enter
//   key is written to the terminal and ends when the peer's socket holds the whole message.
//   Against a plain ::send of the same bytes between two such sockets; the difference of the
//   medians, in microseconds. For information, the same steps with a bare program in the
//   terminal that sends the bytes as Enter comes (bench/bare_terminal_send.cpp): the part of the
//   time that the way through the terminal takes, whatever program reads the key.
// - The bytes drawn for one arriving line: with the transcript full, so that each line scrolls
//   it, the peer sends one line and the bench counts what nuvak writes to the terminal until it
//   falls quiet; at 80 x 24 and at 200 x 60, for a line of 20 and of 200 characters.
// Usage: terminal_line_bench path/to/nuvak [path/to/bare_terminal_send]
#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/enter_line.h"
#include "bench/pty_terminal.h"
#include "cipher/Blowfish.h"
#include "protocol/old_wire.h"
#include "tests/support/raw_peer.h"

using namespace std::chrono_literals;
using bench::TClock;

namespace {

using bench::Nick;
using bench::Password;
using bench::PeerNick;
using bench::Text;
using bench::WireOf;

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values.empty() ? 0 : Values[Values.size() / 2];
}

// Reads what has arrived at Peer until it holds Size bytes or a second has gone by. It sleeps
// in poll between reads: a bench that spun would take one of the machine's cores from nuvak
// and the terminal, which the plain send (one thread) never waits for.
bool Arrived(rawpeer::Peer& Peer, std::size_t Size) {
  const auto end = TClock::now() + 1s;
  while (Peer.Received.size() < Size && !Peer.Closed) {
    Peer.Read();
    if (Peer.Received.size() >= Size) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - TClock::now());
    if (left.count() <= 0) return false;
    Peer.WaitReadable(static_cast<int>(left.count()) + 1);
  }
  return Peer.Received.size() >= Size;
}

// nuvak's terminal face connected to the peer, which has taken in its join announcement.
class TConnectedFace {
 public:
  TConnectedFace(const std::string& Nuvak, int Columns, int Rows) {
    const uint16_t port = Peer.Listen();
    if (!Terminal.Start({Nuvak, "--terminal"}, Columns, Rows)) return;
    Quiet(300ms);
    // Mode > Client: the Client Setup dialog, its focus on the nick, the first empty edit; then
    // down its order: each edit that Tab enters has its text selected, so that typing replaces it.
    Terminal.Type("\033m");
    Quiet(150ms);
    Terminal.Type("c");
    Quiet(300ms);
    Terminal.Type(Nick + "\t127.0.0.1\t" + std::to_string(port) + "\t" + Password);
    Quiet(100ms);
    Terminal.Type("\033c");  // Alt+C: Connect!
    const auto end = TClock::now() + 5s;
    while (!Peer.Accept()) {
      if (TClock::now() > end) return;
      Quiet(10ms);
    }
    Peer.Write(WireOf(proto::JoinAnnouncement(PeerNick)));
    Ready = Arrived(Peer, WireOf(proto::JoinAnnouncement(Nick)).size());
    Peer.Received.clear();
    Quiet(200ms);
  }

  // What the terminal shows until nuvak has drawn nothing for Time.
  std::string Quiet(std::chrono::milliseconds Time) { return Terminal.ReadUntilQuiet(Time, 5s); }

  bench::TPtyTerminal Terminal;
  rawpeer::Peer Peer;
  bool Ready = false;
};

// Steps times: the line typed and drawn, then from Enter until the peer holds Wire.
std::vector<double> EnterSteps(bench::TPtyTerminal& Terminal, rawpeer::Peer& Peer,
                               const std::string& Wire, int Steps) {
  std::vector<double> us;
  for (int i = 0; i < Steps; ++i) {
    Terminal.Type(Text);
    Terminal.ReadUntilQuiet(20ms, 5s);  // the line is in the input line and drawn
    const auto started = TClock::now();
    Terminal.Type("\r");
    if (!Arrived(Peer, Wire.size()) || Peer.Received != Wire) return {};
    us.push_back(std::chrono::duration<double, std::micro>(TClock::now() - started).count());
    Peer.Received.clear();
    Terminal.ReadUntilQuiet(20ms, 5s);
  }
  return us;
}

std::vector<double> EnterToPeerUs(const std::string& Nuvak, int Steps) {
  TConnectedFace face(Nuvak, 120, 40);
  if (!face.Ready) return {};
  return EnterSteps(face.Terminal, face.Peer, WireOf(proto::ChatLine(Nick, Text)), Steps);
}

std::vector<double> BareEnterToPeerUs(const std::string& Bare, int Steps) {
  rawpeer::Peer peer;
  const uint16_t port = peer.Listen();
  const std::string wire = WireOf(proto::ChatLine(Nick, Text));
  std::string hex;
  for (const unsigned char c : wire) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", c);
    hex += two;
  }
  bench::TPtyTerminal terminal;
  if (!terminal.Start({Bare, std::to_string(port), hex}, 120, 40)) return {};
  const auto end = TClock::now() + 5s;
  while (!peer.Accept()) {
    if (TClock::now() > end) return {};
    terminal.ReadUntilQuiet(10ms, 5s);
  }
  terminal.ReadUntilQuiet(200ms, 5s);
  return EnterSteps(terminal, peer, wire, Steps);
}

std::vector<double> PlainSendUs(int Steps) {
  rawpeer::Peer peer, writer;
  writer.Connect(peer.Listen());
  while (!peer.Accept()) {
  }
  const std::string wire = WireOf(proto::ChatLine(Nick, Text));
  std::vector<double> us;
  for (int i = 0; i < Steps; ++i) {
    const auto started = TClock::now();
    writer.Write(wire);
    if (!Arrived(peer, wire.size())) return {};
    us.push_back(std::chrono::duration<double, std::micro>(TClock::now() - started).count());
    peer.Received.clear();
    std::this_thread::sleep_for(1ms);
  }
  return us;
}

// Median bytes drawn for one arriving line of Length characters, the transcript full.
double BytesForOneLine(const std::string& Nuvak, int Columns, int Rows, std::size_t Length) {
  TConnectedFace face(Nuvak, Columns, Rows);
  if (!face.Ready) return -1;
  for (int i = 0; i < Rows + 10; ++i)
    face.Peer.Write(
        WireOf(proto::ChatLine(PeerNick, "filling the transcript " + std::to_string(i))));
  face.Quiet(300ms);
  std::vector<double> bytes;
  for (int i = 0; i < 9; ++i) {
    std::string text = std::to_string(i) + " ";
    while (text.size() < Length) text += "abcdefghij";
    text.resize(Length);
    face.Peer.Write(WireOf(proto::ChatLine(PeerNick, text)));
    bytes.push_back(static_cast<double>(face.Quiet(150ms).size()));
  }
  return Median(bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fputs("usage: terminal_line_bench path/to/nuvak [path/to/bare_terminal_send]\n", stderr);
    return 2;
  }
  const std::string nuvak = argv[1];
  constexpr int Steps = 200;
  const std::vector<double> enter = EnterToPeerUs(nuvak, Steps);
  const std::vector<double> plain = PlainSendUs(Steps);
  if (enter.empty() || plain.empty()) {
    std::fputs("the terminal face did not connect to the peer, or the peer got other bytes\n",
               stderr);
    return 1;
  }
  const double a = Median(enter), b = Median(plain);
  std::printf(
      "Enter in the terminal face to the bytes at a loopback peer: %.1f us, a plain "
      "::send %.1f us (medians of %d)\n",
      a, b, Steps);
  std::printf("difference terminal Enter to peer over a plain send: %.0f us (at most 1000 us) %s\n",
              a - b, a - b <= 1000 ? "goal met" : "goal NOT met");
  if (argc == 3) {
    const std::vector<double> bare = BareEnterToPeerUs(argv[2], Steps);
    if (bare.empty()) {
      std::fputs("the bare program in the terminal did not send the line\n", stderr);
      return 1;
    }
    const double c = Median(bare);
    std::printf(
        "difference terminal Enter to peer over the same Enter to a bare program that sends "
        "(%.1f us): %.0f us (for information)\n",
        c, a - c);
  }

  struct TSize {
    int Columns, Rows;
  };
  const TSize sizes[] = {{80, 24}, {200, 60}};
  const std::size_t lengths[] = {20, 200};
  double drawn[2][2] = {};
  for (int s = 0; s < 2; ++s)
    for (int l = 0; l < 2; ++l) {
      drawn[s][l] = BytesForOneLine(nuvak, sizes[s].Columns, sizes[s].Rows, lengths[l]);
      std::printf("bytes drawn for one arriving line of %zu characters at %d x %d: %.0f\n",
                  lengths[l], sizes[s].Columns, sizes[s].Rows, drawn[s][l]);
      if (drawn[s][l] <= 0) return 1;
    }
  for (int l = 0; l < 2; ++l) {
    const double ratio = drawn[1][l] / drawn[0][l];
    std::printf(
        "ratio terminal bytes for one %zu-character line, 200 x 60 over 80 x 24: %.2f "
        "(at most 1.50) %s\n",
        lengths[l], ratio, ratio <= 1.5 ? "goal met" : "goal NOT met");
  }
  std::printf(
      "ratio terminal bytes for one line at 80 x 24, 200 characters over 20 (for "
      "information): %.2f\n",
      drawn[0][1] / drawn[0][0]);
  return 0;
}
