// A peer that floods the chat window: it writes sealed messages as fast as it can from a thread
// of its own while the window reads on its one thread. Prints the longest stall of the window's
// event loop (goal: at most 100 ms) and its resident memory after 10 MB, and again after a flood
// several times past the transcript's bound (goal: it levels off).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "chat/main.h"
#include "protocol/old_wire.h"
#include "protocol/texts.h"
#include "toolkit/testing.h"

using namespace proto;

namespace {

const std::string Password = "harbor lights";

double ResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  double kib = 0;
  while (status >> key)
    if (key == "VmRSS:" && status >> kib) break;
  return kib / 1024;
}

// Messages "< flood >: N " + filler, sealed under one key, until Bytes are reached; first the
// join announcement that an old copy sends as it connects.
std::string SealedFlood(std::size_t Bytes, std::size_t Filler, std::size_t& Count) {
  TBlowfish blow(nullptr);
  blow.SetIVString(std::string(VectorText));
  blow.SetKeyString(Password);
  std::string wire, one;
  blow.EncryptString(JoinAnnouncement("flood"), wire);
  for (Count = 0; wire.size() < Bytes; ++Count) {
    blow.EncryptString("< flood >: " + std::to_string(Count) + " " + std::string(Filler, 'f'), one);
    wire += one;
  }
  blow.Wipe();
  return wire;
}

// Connects to the window on 127.0.0.1 and writes everything, blocking as the window reads.
int ConnectTo(uint16_t Port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(Port);
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return -1;
  return fd;
}

void WriteAll(int Fd, const std::string& Bytes) {
  for (std::size_t at = 0; at < Bytes.size();) {
    ssize_t n = send(Fd, Bytes.data() + at, Bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

uint16_t FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any);
  socklen_t length = sizeof any;
  getsockname(fd, reinterpret_cast<sockaddr*>(&any), &length);
  close(fd);
  return ntohs(any.sin_port);
}

struct Outcome {
  bool whole = false;
  double seconds = 0, longestStallMs = 0, residentMiB = 0;
};

// Floods a listening window with Wire, holding Count messages; waits for the last one.
Outcome Flood(TChatForm* Form, const std::string& Wire, std::size_t Count) {
  const uint16_t port = FreePort();
  Form->ServerSocket->SetPort(port);
  Form->ServerSocket->SetActive(true);
  Outcome outcome;
  const int fd = ConnectTo(port);
  if (fd < 0) return outcome;
  const std::string last = "< flood >: " + std::to_string(Count - 1) + " ";
  TStrings* lines = Form->Memo2->Lines();
  tk::StallWatch watch;
  const auto start = std::chrono::steady_clock::now();
  std::thread writer(WriteAll, fd, std::cref(Wire));
  outcome.whole = tk::ProcessEventsUntil(
      [&] { return lines->Count() > 0 && lines->Strings(lines->Count() - 1).starts_with(last); },
      600000);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.longestStallMs = watch.LongestMs();
  writer.join();
  // Closed before the peer leaves, so that no Server Setup dialog asks for the next one.
  Form->ServerSocket->SetActive(false);
  close(fd);
  tk::ProcessEvents();
  outcome.residentMiB = ResidentMiB();
  return outcome;
}

void Report(const char* What, const std::string& Wire, std::size_t Count, const Outcome& O,
            int Kept) {
  std::printf("%s: %.1f MB in %zu messages, %s in %.2f s, transcript %d lines\n", What,
              Wire.size() / 1e6, Count, O.whole ? "all read" : "NOT ALL READ", O.seconds, Kept);
  std::printf(
      "flood, %s: longest stall of the event loop %.1f ms (at most 100 ms), resident "
      "memory %.0f MiB\n",
      What, O.longestStallMs, O.residentMiB);
}

}  // namespace

int main(int argc, char** argv) {
  tk::InitForTests(argc, argv);
  Application->CreateForm(ChatForm);
  ChatForm->Show();
  ChatPassword = Password;
  tk::ProcessEvents();
  std::printf("flood, none: resident memory with the window idle %.0f MiB\n", ResidentMiB());

  std::size_t count = 0;
  std::string wire = SealedFlood(10'000'000, 180, count);
  Outcome first = Flood(ChatForm, wire, count);
  Report("10 MB of 200-byte lines", wire, count, first, ChatForm->Memo2->Lines()->Count());

  // Short lines, well past the transcript's bound: memory must level off.
  wire = SealedFlood(4 * 22 * TChatForm::MaxTranscriptLines, 0, count);
  Outcome past = Flood(ChatForm, wire, count);
  Report("short lines, 2.75 times the transcript's bound", wire, count, past,
         ChatForm->Memo2->Lines()->Count());

  ClearChatSecrets();
  tk::FinishTests();
  return first.whole && past.whole ? 0 : 1;
}
