// A peer that floods the chat window in the terminal face: it writes 10 MB of sealed messages
// as fast as it can from a thread of its own while the window reads and draws on its one
// thread. The window runs in this process, in the terminal face, on a pseudo-terminal whose
// other end a thread of the bench reads as a terminal emulator would (and throws away). A timer
// that asks to fire every millisecond watches the event loop; prints the longest gap between
// two of its ticks from the first byte to the last line in the transcript (goal: at most
// 16 ms), the bytes drawn, and the resident memory after the flood and after a second flood of
// short lines past the transcript's bound (goal: it levels off, as in the window).
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/sysutils.h"
#include "bench/flood_wire.h"
#include "chat/main.h"
#include "tests/support/raw_peer.h"
#include "toolkit/extctrls.h"

using TClock = std::chrono::steady_clock;

namespace {

const std::string Password = "harbor lights";

// The other end of the terminal: reads everything that the window draws, as an emulator would.
class TTerminalReader {
 public:
  explicit TTerminalReader(int Master) : FMaster(Master), FThread([this] { Run(); }) {}
  ~TTerminalReader() {
    FStop = true;
    FThread.join();
  }
  std::atomic<std::size_t> Bytes{0};

 private:
  void Run() {
    char buffer[65536];
    while (!FStop) {
      pollfd readable{FMaster, POLLIN, 0};
      if (poll(&readable, 1, 50) <= 0) continue;
      const ssize_t n = read(FMaster, buffer, sizeof buffer);
      if (n <= 0) return;
      Bytes += static_cast<std::size_t>(n);
    }
  }
  int FMaster;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

struct TFlood {
  const char* What;
  std::size_t Bytes, Filler;
  std::string Wire;
  std::size_t Count = 0;
  bool Whole = false;
  double Seconds = 0, LongestStallMs = 0, ResidentMiB = 0, DrawnMB = 0;
};

// Runs the floods one after the other from the window's own event loop, then closes it.
class TFloodRun {
 public:
  TFloodRun(TChatForm* Form, TFlood* Floods, int Count, TTerminalReader& Terminal)
      : FForm(Form), FFloods(Floods), FCount(Count), FTerminal(Terminal) {
    FTick = new TTimer(Form);
    FTick->SetInterval(1);
    FTick->OnTimer = [this](TObject*) { Tick(); };
    FTick->SetEnabled(true);
  }

 private:
  void Tick() {
    const auto now = TClock::now();
    if (FRunning) {
      const double gap = std::chrono::duration<double, std::milli>(now - FLastTick).count();
      if (gap > FFloods[FAt].LongestStallMs) FFloods[FAt].LongestStallMs = gap;
    }
    FLastTick = now;
    if (!FRunning) return Begin();
    TStrings* lines = FForm->Memo2->Lines();
    const bool whole = lines->Count() > 0 && lines->Strings(lines->Count() - 1).starts_with(FLast);
    if (!whole && now - FStarted < std::chrono::minutes(5)) return;
    End(whole, now);
  }

  void Begin() {
    TFlood& flood = FFloods[FAt];
    flood.Wire = bench::SealedFlood(Password, flood.Bytes, flood.Filler, flood.Count);
    FLast = "< flood >: " + std::to_string(flood.Count - 1) + " ";
    const uint16_t port = rawpeer::FreePort();
    FForm->ServerSocket->SetPort(port);
    FForm->ServerSocket->SetActive(true);
    FWriter = std::thread([this, port, &flood] {
      FPeer.Connect(port);
      FPeer.Write(flood.Wire);
    });
    FDrawnBefore = FTerminal.Bytes;
    FStarted = FLastTick = TClock::now();
    FRunning = true;
  }

  void End(bool Whole, TClock::time_point Now) {
    TFlood& flood = FFloods[FAt];
    flood.Whole = Whole;
    flood.Seconds = std::chrono::duration<double>(Now - FStarted).count();
    flood.DrawnMB = static_cast<double>(FTerminal.Bytes - FDrawnBefore) / 1e6;
    FWriter.join();
    // Closed before the peer leaves, so that no Server Setup dialog asks for the next one.
    FForm->ServerSocket->SetActive(false);
    FPeer.Close();
    flood.Wire.clear();
    flood.Wire.shrink_to_fit();
    flood.ResidentMiB = bench::ResidentMiB();
    FRunning = false;
    if (++FAt == FCount) {
      FTick->SetEnabled(false);
      FForm->Close();
    }
  }

  TChatForm* FForm;
  TFlood* FFloods;
  int FCount;
  TTerminalReader& FTerminal;
  TTimer* FTick;
  int FAt = 0;
  bool FRunning = false;
  std::string FLast;
  rawpeer::Peer FPeer;
  std::thread FWriter;
  std::size_t FDrawnBefore = 0;
  TClock::time_point FStarted, FLastTick;
};

}  // namespace

int main(int argc, char** argv) {
  // The bench's own output stays where it was; the window gets a terminal of 120 x 40.
  const int report = dup(STDOUT_FILENO);
  FILE* out = fdopen(report, "w");
  int master = -1, slave = -1;
  winsize size{};
  size.ws_col = 120;
  size.ws_row = 40;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return 1;
  setenv("TERM", "xterm-256color", 1);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  close(slave);
  TTerminalReader terminal(master);

  try {
    Application->Initialize(argc, argv, TFace::Terminal);
  } catch (const Exception& error) {
    std::fprintf(out, "terminal flood: %s\n", error.Message().c_str());
    return 1;
  }
  Application->CreateForm(ChatForm);
  ChatPassword = Password;
  const double idle = bench::ResidentMiB();
  TFlood floods[] = {
      {"10 MB of 200-byte lines", 10'000'000, 180, {}},
      {"short lines, 2.75 times the transcript's bound",
       4 * 22 * TChatForm::MaxTranscriptLines,
       0,
       {}},
  };
  TFloodRun run(ChatForm, floods, 2, terminal);
  Application->Run();
  ClearChatSecrets();

  std::fprintf(out, "flood, terminal face, none: resident memory with the window idle %.0f MiB\n",
               idle);
  bool whole = true;
  for (const TFlood& flood : floods) {
    std::fprintf(out,
                 "%s: %zu messages, %s in %.2f s, %.1f MB drawn to the terminal\n"
                 "flood, terminal face, %s: longest stall of the event loop %.1f ms (at most "
                 "16 ms) %s, resident memory %.0f MiB\n",
                 flood.What, flood.Count, flood.Whole ? "all read" : "NOT ALL READ", flood.Seconds,
                 flood.DrawnMB, flood.What, flood.LongestStallMs,
                 flood.LongestStallMs <= 16 ? "goal met" : "goal NOT met", flood.ResidentMiB);
    whole = whole && flood.Whole;
  }
  std::fflush(out);
  return whole ? 0 : 1;
}
