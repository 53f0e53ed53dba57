// A peer that proved the password sends lines as long as each channel allows (about 3 MiB on the
// old wire, 4 MiB on the secure channel), far more of them than the transcript keeps: the
// window's resident memory must stay within 1.25 times the transcript's byte bound over what it
// takes idle, on both channels. The peer is a process of its own, which makes each line as it
// goes, so that only the window's memory is counted.
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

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
constexpr std::size_t kLines = 120;
constexpr double kGoal = 1.25;  // times the byte bound, over idle

std::string Line(std::size_t N, std::size_t Length) {
  std::string line = "< flood >: " + std::to_string(N) + " ";
  line.resize(Length, 'f');
  return line;
}

bool WriteAll(int Fd, const std::string& Bytes) {
  for (std::size_t at = 0; at < Bytes.size();) {
    const ssize_t n = send(Fd, Bytes.data() + at, Bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadExactly(int Fd, std::string& Into, std::size_t Count) {
  Into.resize(Count);
  for (std::size_t at = 0; at < Count;) {
    const ssize_t n = recv(Fd, Into.data() + at, Count - at, 0);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// The peer, in the child: connects, proves the password, sends the lines, then waits to be ended.
[[noreturn]] void Peer(uint16_t Port, bool Secure, std::size_t Length) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in to = rawpeer::Loopback(Port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) _exit(2);
  if (Secure) {
    TSecureSession session(TSecureRole::Initiator, Password);
    std::string answer;
    if (!WriteAll(fd, session.Hello()) || !ReadExactly(fd, answer, TSecureSession::Msg2Bytes))
      _exit(3);
    const TSecureSession::TOutput out = session.Receive(answer);
    if (!out.Established || !WriteAll(fd, out.Send)) _exit(4);
    WriteAll(fd, session.Seal(JoinAnnouncement("flood")));
    for (std::size_t n = 0; n < kLines; ++n)
      if (!WriteAll(fd, session.Seal(Line(n, Length)))) _exit(5);
  } else {
    TBlowfish blow(nullptr);
    LoadKey(blow, Password);
    std::string sealed;
    blow.EncryptString(JoinAnnouncement("flood"), sealed);
    WriteAll(fd, sealed);
    for (std::size_t n = 0; n < kLines; ++n) {
      blow.EncryptString(Line(n, Length), sealed);
      if (!WriteAll(fd, sealed)) _exit(5);
    }
  }
  pause();
  _exit(0);
}

struct TOutcome {
  bool Whole = false;
  double PeakMiB = 0, EndMiB = 0;
  int Kept = 0;
};

TOutcome Flood(bool Secure, std::size_t Length) {
  const uint16_t port = rawpeer::FreePort();
  ChatForm->ServerSocket->SetPort(port);
  ChatForm->ServerSocket->SetActive(true);
  ChatForm->Memo2->Lines()->Clear();
  TOutcome outcome;
  const pid_t child = fork();
  if (child == 0) Peer(port, Secure, Length);
  const std::string last = "< flood >: " + std::to_string(kLines - 1) + " ";
  TStrings* lines = ChatForm->Memo2->Lines();
  outcome.Whole = tk::ProcessEventsUntil(
      [&] {
        outcome.PeakMiB = std::max(outcome.PeakMiB, bench::ResidentMiB());
        return lines->Count() > 0 && lines->Strings(lines->Count() - 1).starts_with(last);
      },
      600000);
  ChatForm->ServerSocket->SetActive(false);
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  tk::ProcessEvents();
  outcome.EndMiB = bench::ResidentMiB();
  outcome.PeakMiB = std::max(outcome.PeakMiB, outcome.EndMiB);
  outcome.Kept = lines->Count();
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  tk::InitForTests(argc, argv, "offscreen");
  Application->CreateForm(ChatForm);
  ChatForm->Show();
  ChatPassword = Password;
  ChatNick = "window";
  tk::ProcessEvents();
  const double idle = bench::ResidentMiB();
  const double bound = static_cast<double>(TChatForm::MaxTranscriptBytes) / (1 << 20);
  std::printf(
      "flood, long lines: resident memory with the window idle %.0f MiB; the transcript "
      "keeps at most %.0f MiB of text\n",
      idle, bound);
  const struct {
    bool Secure;
    std::size_t Length;
    const char* What;
  } cases[] = {
      {false, 3'000'000, "old wire, 3 MB lines"},
      {true, 4'000'000, "secure, 4 MB lines"},
  };
  bool all = true;
  for (const auto& c : cases) {
    const TOutcome o = Flood(c.Secure, c.Length);
    const double over = o.PeakMiB - idle;
    const bool met = o.Whole && over <= kGoal * bound;
    std::printf(
        "flood, long lines, %s: %zu lines (%.0f MiB) %s, transcript %d lines; resident "
        "memory at most %.0f MiB, %.0f MiB over idle (at most %.2f times the bound, "
        "%.0f MiB: %s), %.0f MiB at the end\n",
        c.What, kLines, static_cast<double>(kLines * c.Length) / (1 << 20),
        o.Whole ? "all read" : "NOT ALL READ", o.Kept, o.PeakMiB, over, kGoal, kGoal * bound,
        met ? "met" : "MISSED", o.EndMiB);
    all = all && met;
  }
  ClearChatSecrets();
  tk::FinishTests();
  return all ? 0 : 1;
}
