// From Listen to the router's note in the transcript, and the longest stall of the window's
// event loop meanwhile (goal: at most 16 ms, one frame), behind a real router. The yardstick is
// the same Listen with "Open the port on the router" off, watched for as long: on a machine
// shared with others, the part of a stall that is not ours. Runs in the LAN namespace that
// bench/router_bench.sh makes; the router there speaks the protocol named by the argument.
// Beside the window's stall, in the same seconds: the processor time that the loop's thread spent
// between two ticks (its own work), and the longest gap seen by an independent process that
// sleeps 1 ms in a loop. When that process sees the same gaps, the whole machine stalled, not the
// window.
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "chat/main.h"
#include "dialogs/setup.h"
#include "toolkit/testing/testing.h"

namespace {

constexpr int kRounds = 5;
constexpr uint16_t kPort = 4711;
using Clock = std::chrono::steady_clock;

bool IsRouterNote(const std::string& Line) {
  return Line.starts_with("*** Port ") || Line.starts_with("*** No router ") ||
         Line.starts_with("*** The router ");
}

struct Round {
  bool noted = false;
  double ms = 0, stallMs = 0, workMs = 0, sleeperMs = 0;
  // Of the longest gap: the loop's work in it, and its time ready to run while others had the
  // cores; the rest it spent waiting in the kernel.
  double gapWorkMs = 0, gapQueuedMs = 0;
  double BlockedMs() const { return stallMs - gapWorkMs - gapQueuedMs; }
  std::string note;
};

// A process of its own that sleeps 1 ms in a loop and keeps the longest gap between two of its
// wake-ups, in memory that it shares with the bench, which clears it when a round begins.
class TSleeper {
 public:
  TSleeper() {
    void* shared = mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return;
    FLongestNs = new (shared) std::atomic<long>(0);
    FChild = fork();
    if (FChild == 0) Sleep();
  }
  ~TSleeper() {
    if (FChild > 0) {
      kill(FChild, SIGKILL);
      waitpid(FChild, nullptr, 0);
    }
  }
  void Clear() {
    if (FLongestNs) FLongestNs->store(0);
  }
  double LongestMs() const { return FLongestNs ? FLongestNs->load() / 1e6 : -1; }

 private:
  static long NowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000L + t.tv_nsec;
  }
  [[noreturn]] void Sleep() {
    const timespec ms{0, 1000000};
    for (long before = NowNs();;) {
      nanosleep(&ms, nullptr);
      const long now = NowNs();
      // From one wake-up to the next, as the window's watch counts between two ticks.
      const long gap = now - before;
      if (gap > FLongestNs->load()) FLongestNs->store(gap);
      before = now;
    }
  }
  std::atomic<long>* FLongestNs = nullptr;
  pid_t FChild = -1;
};

// Listen through the dialog; with the box on, until the note comes; with it off, for WatchMs.
Round Listen(TSleeper& Sleeper, bool Ask, double WatchMs) {
  Round round;
  Clock::time_point pressed;
  tk::SetModalHook([&](TForm* Dialog) {
    auto* setup = dynamic_cast<Tsetupform*>(Dialog);
    if (!setup) return;
    setup->sport->SetText(std::to_string(kPort));
    setup->spasswd->SetText("bench");
    setup->snick->SetText("bench");
    setup->CheckBox3->SetChecked(Ask);
    pressed = Clock::now();
    tk::Click(setup->Button2);
  });
  TStrings* lines = ChatForm->Memo2->Lines();
  lines->Clear();
  // The dialog is made and shown before Listen; the watch counts from the request on.
  tk::ChooseMenuItem(ChatForm->Server1);
  tk::StallWatch watch;
  Sleeper.Clear();
  round.noted = tk::ProcessEventsUntil(
      [&] {
        for (int i = 0; i < lines->Count(); ++i) {
          if (IsRouterNote(lines->Strings(i))) {
            round.note = lines->Strings(i);
            return true;
          }
        }
        return !Ask &&
               std::chrono::duration<double, std::milli>(Clock::now() - pressed).count() >= WatchMs;
      },
      6000);
  round.ms = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
  round.stallMs = watch.LongestMs();
  round.workMs = watch.LongestWorkMs();
  round.gapWorkMs = watch.LongestGapWorkMs();
  round.gapQueuedMs = watch.LongestGapQueuedMs();
  round.sleeperMs = Sleeper.LongestMs();
  // Listening ends; the forwarding goes before the next round asks again.
  tk::ChooseMenuItem(ChatForm->Disconnect2);
  tk::ProcessEventsUntil([] { return false; }, 300);
  tk::SetModalHook(nullptr);
  return round;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string how = argc > 1 ? argv[1] : "?";
  TSleeper sleeper;  // before Qt starts its threads
  tk::InitForTests(argc, argv);
  Application->CreateForm(ChatForm);
  ChatForm->Show();
  tk::ProcessEvents();

  std::vector<double> ms;
  Round worst;  // the round with the longest stall, box on
  double yardstick = 0;
  std::string note;
  for (int i = 0; i < kRounds; ++i) {
    const Round asked = Listen(sleeper, true, 0);
    if (!asked.noted) {
      std::printf("router, %s: no note within the wait\n", how.c_str());
      return 1;
    }
    const Round off = Listen(sleeper, false, asked.ms);
    std::printf(
        "round %d: box on: stall %.1f ms (work %.1f, waiting for a core %.1f, in the kernel %.1f), "
        "the loop's longest work %.1f ms, the independent process %.1f ms; box off: stall %.1f ms "
        "(work %.1f, waiting for a core %.1f), the independent process %.1f ms\n",
        i + 1, asked.stallMs, asked.gapWorkMs, asked.gapQueuedMs, asked.BlockedMs(), asked.workMs,
        asked.sleeperMs, off.stallMs, off.gapWorkMs, off.gapQueuedMs, off.sleeperMs);
    note = asked.note;
    ms.push_back(asked.ms);
    if (asked.stallMs > worst.stallMs) worst = asked;
    yardstick = std::max(yardstick, off.stallMs);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("note: %s\n", note.c_str());
  // A stall is the window's own for its work and for what it waited in the kernel; the time that
  // it stood ready to run while other threads had the cores is the machine's. An independent
  // process that sees gaps as long in the same round says the same from outside.
  constexpr double kFrameMs = 16;
  const bool met = worst.stallMs <= kFrameMs;
  const bool ownWithin = worst.gapWorkMs + worst.BlockedMs() <= kFrameMs;
  const bool seenOutside =
      worst.gapWorkMs <= kFrameMs && worst.sleeperMs >= worst.stallMs - kFrameMs;
  const bool machines = !met && (ownWithin || seenOutside);
  std::printf(
      "router, %s: Listen to the note %.1f ms (median of %d, slowest %.1f ms); longest stall of "
      "the event loop %.1f ms (at most 16 ms), %s: in it the loop worked %.1f ms, waited %.1f ms "
      "in the kernel and %.1f ms for a core; an independent process sleeping 1 ms in a loop saw "
      "%.1f ms in that round; %.1f ms with the box off\n",
      how.c_str(), ms[ms.size() / 2], kRounds, ms.back(), worst.stallMs,
      met        ? "goal met"
      : machines ? (ownWithin ? "the machine's stall, not the window's (it waited for a core)"
                              : "the machine's stall, not the window's (the independent process "
                                "stalled as long)")
                 : "goal NOT met",
      worst.gapWorkMs, worst.BlockedMs(), worst.gapQueuedMs, worst.sleeperMs, yardstick);
  delete ChatForm;
  ChatForm = nullptr;
  ClearChatSecrets();
  tk::FinishTests();
  return 0;
}
