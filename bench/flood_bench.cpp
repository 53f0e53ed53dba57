// Peers that flood the chat window: each writes messages as fast as it can from a thread of its
// own while the window reads on its one thread. An old copy writes sealed messages on the old
// wire; a second copy first meets the window in the secure handshake, then writes frames. For
// each flood, prints the longest stall of the window's event loop (goal: at most one frame at
// 60 Hz, 16 ms) and its resident memory; one flood goes several times past the transcript's
// bound (goal: memory levels off). With --x11 the window is a real one on the X server that
// DISPLAY names (bench/flood_x11_bench.sh starts a private one), where drawing costs what it
// costs on a desktop; otherwise it runs on Qt's offscreen platform.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "bench/resident_memory.h"
#include "chat/main.h"
#include "protocol/old_wire.h"
#include "protocol/secure_session.h"
#include "protocol/texts.h"
#include "tests/support/raw_peer.h"
#include "toolkit/testing/testing.h"

using namespace proto;

namespace {

const std::string Password = "harbor lights";
// One frame at 60 Hz: a window that stops for longer is seen to stutter.
constexpr double StallGoalMs = 16;

using bench::ResidentMiB;

// The lines of a flood: "< flood >: N " + filler, until their wire form reaches Bytes.
struct TFlood {
  std::string Wire;
  std::size_t Count = 0;
};

std::string FloodLine(std::size_t N, std::size_t Filler) {
  return "< flood >: " + std::to_string(N) + " " + std::string(Filler, 'f');
}

// On the old wire, each line sealed under the password; first the join announcement that an
// old copy sends as it connects.
TFlood OldWireFlood(std::size_t Bytes, std::size_t Filler) {
  TBlowfish blow(nullptr);
  LoadKey(blow, Password);
  TFlood flood;
  std::string one;
  blow.EncryptString(JoinAnnouncement("flood"), flood.Wire);
  for (; flood.Wire.size() < Bytes; ++flood.Count) {
    blow.EncryptString(FloodLine(flood.Count, Filler), one);
    flood.Wire += one;
  }
  blow.Wipe();
  return flood;
}

// On the secure channel, each line one frame of Session, which has met the window; first the
// join announcement, as a new copy sends it.
TFlood SecureFlood(TSecureSession& Session, std::size_t Bytes, std::size_t Filler) {
  TFlood flood;
  flood.Wire = Session.Seal(JoinAnnouncement("flood"));
  for (; flood.Wire.size() < Bytes; ++flood.Count)
    flood.Wire += Session.Seal(FloodLine(flood.Count, Filler));
  return flood;
}

int ConnectTo(uint16_t Port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in to = rawpeer::Loopback(Port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void WriteAll(int Fd, const std::string& Bytes) {
  for (std::size_t at = 0; at < Bytes.size();) {
    ssize_t n = send(Fd, Bytes.data() + at, Bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

// What has arrived on Fd from the window, without waiting.
void ReadWaiting(int Fd, std::string& Into) {
  char buffer[4096];
  pollfd watched{Fd, POLLIN, 0};
  while (poll(&watched, 1, 0) > 0 && (watched.revents & POLLIN)) {
    const ssize_t n = recv(Fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    Into.append(buffer, static_cast<std::size_t>(n));
  }
}

// The secure handshake with the listening window, the window's events running meanwhile: MSG1,
// the window's MSG2, then MSG3. False if the window did not answer.
bool MeetSecurely(int Fd, TSecureSession& Session) {
  WriteAll(Fd, Session.Hello());
  std::string received;
  if (!tk::ProcessEventsUntil(
          [&] {
            ReadWaiting(Fd, received);
            return received.size() >= TSecureSession::Msg2Bytes;
          },
          10000))
    return false;
  TSecureSession::TOutput out = Session.Receive(received.substr(0, TSecureSession::Msg2Bytes));
  if (!out.Established) return false;
  WriteAll(Fd, out.Send);
  return true;
}

struct TOutcome {
  bool Whole = false;
  double Seconds = 0, LongestWorkMs = 0, LongestWallMs = 0, ResidentMiB = 0;
};

enum class TFloodChannel { OldWire, Secure };

// Floods a listening window with lines of Filler characters until Bytes have gone, on Channel;
// waits until the last line is in the transcript.
TOutcome Flood(TChatForm* Form, TFloodChannel Channel, std::size_t Bytes, std::size_t Filler,
               TFlood& Sent) {
  const uint16_t port = rawpeer::FreePort();
  Form->ServerSocket->SetPort(port);
  Form->ServerSocket->SetActive(true);
  TOutcome outcome;
  const int fd = ConnectTo(port);
  if (fd < 0) return outcome;
  std::unique_ptr<TSecureSession> session;
  if (Channel == TFloodChannel::Secure) {
    session = std::make_unique<TSecureSession>(TSecureRole::Initiator, Password);
    if (!MeetSecurely(fd, *session)) {
      close(fd);
      return outcome;
    }
    Sent = SecureFlood(*session, Bytes, Filler);
  } else {
    Sent = OldWireFlood(Bytes, Filler);
  }
  // Each flood is a conversation of its own, as if the window had just begun to listen.
  Form->Memo2->Lines()->Clear();
  const std::string last = FloodLine(Sent.Count - 1, 0);
  TStrings* lines = Form->Memo2->Lines();
  tk::StallWatch watch;
  const auto start = std::chrono::steady_clock::now();
  std::thread writer(WriteAll, fd, std::cref(Sent.Wire));
  outcome.Whole = tk::ProcessEventsUntil(
      [&] { return lines->Count() > 0 && lines->Strings(lines->Count() - 1).starts_with(last); },
      600000);
  outcome.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.LongestWorkMs = watch.LongestWorkMs();
  outcome.LongestWallMs = watch.LongestMs();
  writer.join();
  // Closed before the peer leaves, so that no Server Setup dialog asks for the next one.
  Form->ServerSocket->SetActive(false);
  close(fd);
  tk::ProcessEvents();
  outcome.ResidentMiB = ResidentMiB();
  return outcome;
}

bool Report(const std::string& What, const TFlood& Sent, const TOutcome& O, int Kept) {
  std::printf("%s: %.1f MB in %zu messages, %s in %.2f s, transcript %d lines\n", What.c_str(),
              Sent.Wire.size() / 1e6, Sent.Count, O.Whole ? "all read" : "NOT ALL READ", O.Seconds,
              Kept);
  const bool met = O.Whole && O.LongestWorkMs <= StallGoalMs;
  std::printf(
      "flood, %s: longest stall of the event loop %.1f ms of its work (at most %.0f ms: %s), "
      "%.1f ms by the wall clock; resident memory %.0f MiB\n",
      What.c_str(), O.LongestWorkMs, StallGoalMs, met ? "met" : "MISSED", O.LongestWallMs,
      O.ResidentMiB);
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  const bool x11 = argc > 1 && std::string(argv[1]) == "--x11";
  tk::InitForTests(argc, argv, x11 ? "xcb" : "offscreen");
  Application->CreateForm(ChatForm);
  ChatForm->Show();
  ChatPassword = Password;
  ChatNick = "window";
  tk::ProcessEvents();
  const std::string where = x11 ? " (X11)" : "";
  std::printf("flood%s, none: resident memory with the window idle %.0f MiB\n", where.c_str(),
              ResidentMiB());

  struct TCase {
    TFloodChannel Channel;
    std::size_t Bytes, Filler;
    const char* What;
  };
  // Short lines run well past the transcript's bound: memory must level off.
  const std::size_t pastBound = 4 * 22 * TChatForm::MaxTranscriptLines;
  const TCase cases[] = {
      {TFloodChannel::OldWire, 10'000'000, 180, "10 MB of 200-byte lines"},
      {TFloodChannel::OldWire, pastBound, 0, "short lines, 2.75 times the transcript's bound"},
      {TFloodChannel::Secure, 10'000'000, 180, "secure, 10 MB of 200-byte lines"},
      {TFloodChannel::Secure, pastBound, 0, "secure, short lines past the transcript's bound"},
  };
  bool all = true;
  for (const TCase& c : cases) {
    TFlood sent;
    const TOutcome outcome = Flood(ChatForm, c.Channel, c.Bytes, c.Filler, sent);
    all = Report(c.What + where, sent, outcome, ChatForm->Memo2->Lines()->Count()) && all;
  }

  ClearChatSecrets();
  tk::FinishTests();
  return all ? 0 : 1;
}
