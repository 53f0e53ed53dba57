// From Listen to the router's note in the transcript, and the longest stall of the window's
// event loop meanwhile (goal: at most 16 ms, one frame), behind a real router. The yardstick is
// the same Listen with "Open the port on the router" off, watched for as long: on a machine
// shared with others, the part of a stall that is not ours. Runs in the LAN namespace that
// bench/router_bench.sh makes; the router there speaks the protocol named by the argument.
// Beside the window's stall, in the same seconds: the processor time that the loop's thread spent
// between two ticks (its own work), its longest sleep without running and the system call it slept
// in, sampled from outside, the longest gap seen by an independent process that sleeps 1 ms in a
// loop, and what a process pinned to each core missed of its 1 ms wake-ups. When the loop slept
// far past the 1 ms of its poll for the next tick, or a core stood for as long, the machine
// stalled, not the window. Every round is judged so.
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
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

// What the UI thread slept in, for the figure.
std::string CallName(const long* Call) {
#if defined(__x86_64__)
  switch (Call[0]) {
    case SYS_poll:
      // Its timeout in milliseconds: the loop's poll for its next tick waits 1 ms or less.
      return "poll with a timeout of " + std::to_string(Call[3]) + " ms";
    case SYS_ppoll:
      return "ppoll";
    case SYS_futex:
      return "futex (a lock or a condition)";
    case SYS_read:
      return "read";
    case SYS_recvmsg:
      return "recvmsg";
    case SYS_sendmsg:
      return "sendmsg";
    case SYS_wait4:
      return "wait4";
  }
#endif
  return Call[0] < 0 ? "an unknown call" : "system call " + std::to_string(Call[0]);
}

// Whether the UI thread's longest sleep was its poll for the next tick, not a call that blocked.
bool InTickPoll(const long* Call) {
#if defined(__x86_64__)
  return Call[0] == SYS_poll && Call[3] >= 0 && Call[3] <= 16;
#else
  return false;
#endif
}

struct Round {
  bool noted = false;
  double ms = 0, stallMs = 0, workMs = 0, sleeperMs = 0;
  // Of the longest gap: the loop's work in it, and its time ready to run while others had the
  // cores; the rest it spent waiting in the kernel.
  double gapWorkMs = 0, gapQueuedMs = 0;
  double BlockedMs() const { return stallMs - gapWorkMs - gapQueuedMs; }
  // The UI thread's longest sleep in which it did not run, as sampled from outside: what it slept
  // in and on which core; and whether the independent sleeper's longest gap came at that time.
  double sleepMs = 0;
  bool sleeperThen = false;
  // Its time asleep in other calls than its poll for the next tick, and the last of them.
  double otherMs = 0;
  long otherCall[4] = {-1, 0, 0, 0};
  std::string OtherCalls() const {
    if (otherCall[0] < 0) return "never";
    char text[128];
    std::snprintf(text, sizeof text, "%.1f ms (the last in %s)", otherMs,
                  CallName(otherCall).c_str());
    return text;
  }
  int sleepCore = -1;
  long sleepCall[4] = {-1, 0, 0, 0};
  // Of the sleepers pinned to the cores, the one that missed the most of the longest gap.
  int missedCore = -1;
  double missedMs = 0;
  std::string note;
};

long NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000L + t.tv_nsec;
}

// A stretch of time, in CLOCK_MONOTONIC nanoseconds, written by one process and read by another.
struct TStretch {
  std::atomic<long> lengthNs{0}, startNs{0}, endNs{0};
  void Keep(long Start, long End) {
    if (End - Start <= lengthNs.load()) return;
    startNs.store(Start);
    endNs.store(End);
    lengthNs.store(End - Start);
  }
  void Clear() { lengthNs.store(0); }
  double Ms() const { return lengthNs.load() / 1e6; }
  bool Overlaps(const TStretch& Other) const {
    return startNs.load() < Other.endNs.load() && Other.startNs.load() < endNs.load();
  }
};

// The wake-ups of a sleeper pinned to one core, the newest kLogSize of them.
struct TWakeLog {
  static constexpr unsigned kLogSize = 8192;  // over 8 s at one a millisecond
  std::atomic<unsigned> count{0};
  std::atomic<long> at[kLogSize];
  void Add(long Now) {
    const unsigned n = count.load(std::memory_order_relaxed);
    at[n % kLogSize].store(Now, std::memory_order_relaxed);
    count.store(n + 1, std::memory_order_release);
  }
  // The time within Start to End in which the sleeper did not wake although its 1 ms was up:
  // the parts of each gap between two wake-ups beyond 2 ms, as far as they fall within.
  double MissedMs(long Start, long End) const {
    const unsigned n = count.load(std::memory_order_acquire);
    const unsigned first = n > kLogSize ? n - kLogSize : 0;
    long missed = 0;
    for (unsigned i = first + 1; i < n; ++i) {
      const long from = at[(i - 1) % kLogSize].load(std::memory_order_relaxed);
      const long to = at[i % kLogSize].load(std::memory_order_relaxed);
      const long late = std::min(to, End) - std::max(from + 2000000L, Start);
      if (late > 0) missed += late;
    }
    // Still asleep since its last wake-up: the rest of the stretch is missed too. A core that the
    // host holds wakes nothing until it runs again, so that wake-up may come after the round.
    if (n > 0) {
      const long from = at[(n - 1) % kLogSize].load(std::memory_order_relaxed);
      const long late = End - std::max(from + 2000000L, Start);
      if (late > 0) missed += late;
    }
    return missed / 1e6;
  }
};

// What the processes of the watch share with the bench.
struct TWatchShared {
  static constexpr int kCores = 64;
  std::atomic<unsigned> generation{0};  // a new round: every process starts its figures anew
  // The longest gap between two wake-ups of the independent sleeper.
  TStretch gap;
  // The UI thread: its longest sleep in which it did not run at all, the core it slept on, and
  // the system call it slept in (its number and first three arguments).
  TStretch sleep;
  std::atomic<int> sleepCore{-1};
  std::atomic<long> sleepCall[4] = {-1, 0, 0, 0};
  // All the time it was seen asleep in any other call than its poll for the next tick (a lock, a
  // read, a wait on the kernel), and the last such call.
  std::atomic<long> otherNs{0}, otherCall{-1};
  // One sleeper pinned to each core that the bench may run on.
  TWakeLog core[kCores];
  bool pinned[kCores] = {};
};

std::string ReadSmall(const std::string& Path) {
  char buffer[1024];
  FILE* f = std::fopen(Path.c_str(), "r");
  if (!f) return {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  return std::string(buffer, n);
}

// Two processes of their own, forked before Qt starts its threads, that watch from outside: one
// sleeps 1 ms in a loop and keeps the longest gap between two of its wake-ups; the other samples
// the UI thread every half millisecond from /proc, keeping its longest sleep without running at
// all and what it slept in. A sleep in the loop's poll for its next tick (a timeout of 1 ms) that
// lasts far longer is a timer that fired that late: its core did not run (in a virtual machine,
// the host kept it from us), whatever our process did; a sleep in any other call is a wait of
// ours. The bench clears both when a round begins.
class TWatch {
 public:
  TWatch() {
    void* shared = mmap(nullptr, sizeof(TWatchShared), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return;
    FShared = new (shared) TWatchShared;
    const pid_t ui = getpid();  // the main thread, which runs the event loop
    for (int i = 0; i < 2; ++i) {
      const pid_t child = fork();
      if (child == 0) {
        if (i == 0) Sleep();
        Sample(ui);
      }
      if (child > 0) FChildren.push_back(child);
    }
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    for (int core = 0; core < TWatchShared::kCores; ++core) {
      if (!CPU_ISSET(core, &allowed)) continue;
      FShared->pinned[core] = true;
      const pid_t child = fork();
      if (child == 0) SleepOn(core);
      if (child > 0) FChildren.push_back(child);
    }
  }
  ~TWatch() {
    for (pid_t child : FChildren) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }
  void Clear() {
    if (!FShared) return;
    FShared->gap.Clear();
    FShared->sleep.Clear();
    FShared->sleepCore.store(-1);
    FShared->otherNs.store(0);
    FShared->otherCall.store(-1);
    ++FShared->generation;
  }
  double LongestMs() const { return FShared ? FShared->gap.Ms() : -1; }
  // Of the sleepers pinned to the cores, the one that missed the most of Start to End (by
  // CLOCK_MONOTONIC), and how much: a core that stood so long stalled whatever ran on it.
  std::pair<int, double> MostMissed(long Start, long End) const {
    std::pair<int, double> most{-1, 0};
    if (!FShared) return most;
    for (int core = 0; core < TWatchShared::kCores; ++core) {
      if (!FShared->pinned[core]) continue;
      const double missed = FShared->core[core].MissedMs(Start, End);
      if (missed > most.second) most = {core, missed};
    }
    return most;
  }
  const TWatchShared* Shared() const { return FShared; }

 private:
  [[noreturn]] void Sleep() {
    const timespec ms{0, 1000000};
    unsigned seen = FShared->generation.load();
    for (long before = NowNs();;) {
      nanosleep(&ms, nullptr);
      const long now = NowNs();
      // Cleared since: the gap counts from the first wake-up of the round.
      if (const unsigned g = FShared->generation.load(); g != seen) {
        seen = g;
      } else {
        FShared->gap.Keep(before, now);  // from one wake-up to the next, as the window's watch
      }
      before = now;
    }
  }

  [[noreturn]] void SleepOn(int Core) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(Core, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(0);
    const timespec ms{0, 1000000};
    for (;;) {
      nanosleep(&ms, nullptr);
      FShared->core[Core].Add(NowNs());
      if (getppid() == 1) _exit(0);  // the bench is gone
    }
  }

  [[noreturn]] void Sample(pid_t Ui) {
    const std::string task = "/proc/" + std::to_string(Ui) + "/task/" + std::to_string(Ui) + "/";
    const timespec half{0, 500000};
    unsigned seen = FShared->generation.load();
    long lastRun = -1, from = 0, before = NowNs();
    for (;;) {
      nanosleep(&half, nullptr);
      const long now = NowNs(), since = now - before;
      before = now;
      const std::string stat = ReadSmall(task + "stat");
      if (stat.empty()) _exit(0);  // the bench is gone
      const long run = std::atol(ReadSmall(task + "schedstat").c_str());
      // After the name in brackets: the state (field 3), then on to the core (field 39).
      const std::size_t name = stat.rfind(')');
      if (name == std::string::npos || name + 2 >= stat.size()) continue;
      const char state = stat[name + 2];
      if (const unsigned g = FShared->generation.load(); g != seen) {
        seen = g;
        lastRun = -1;
      }
      const bool asleep = state == 'S' || state == 'D';
      long call[4] = {-1, 0, 0, 0};
      if (asleep) ReadCall(task, call);
      if (asleep && call[0] >= 0 && !InTickPoll(call)) {
        FShared->otherNs += since;
        FShared->otherCall.store(call[0]);
      }
      if (asleep && run == lastRun) {
        // Still asleep in the same wait: it has not run since the stretch began.
        if (now - from > FShared->sleep.lengthNs.load()) {
          FShared->sleep.Keep(from, now);
          Note(stat.substr(name + 2), call);
        }
        continue;
      }
      lastRun = asleep ? run : -1;
      from = now;
    }
  }

  // The system call that the thread is in: "NUMBER ARG1 ARG2 ARG3 ...", or "running", or nothing
  // where /proc keeps it from us; Call keeps -1 then.
  static void ReadCall(const std::string& Task, long* Call) {
    const std::string text = ReadSmall(Task + "syscall");
    if (text.empty() || text[0] < '0' || text[0] > '9') return;
    char* at = const_cast<char*>(text.c_str());
    Call[0] = std::strtol(at, &at, 10);
    for (int i = 1; i < 4; ++i) Call[i] = std::strtol(at, &at, 16);
  }

  // The core and the system call of the stretch just kept.
  void Note(const std::string& Fields, const long* Call) {
    int field = 3, core = -1;
    for (std::size_t at = 0; at < Fields.size() && core < 0; ++at) {
      if (Fields[at] != ' ') continue;
      if (++field == 39) core = std::atoi(Fields.c_str() + at + 1);
    }
    FShared->sleepCore.store(core);
    for (int i = 0; i < 4; ++i) FShared->sleepCall[i].store(Call[i]);
  }

  TWatchShared* FShared = nullptr;
  std::vector<pid_t> FChildren;
};

// Listen through the dialog; with the box on, until the note comes; with it off, for WatchMs.
Round Listen(TWatch& Watch, bool Ask, double WatchMs) {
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
  Watch.Clear();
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
  round.sleeperMs = Watch.LongestMs();
  const long gapEnd = static_cast<long>(watch.LongestGapEndNs());
  std::tie(round.missedCore, round.missedMs) =
      Watch.MostMissed(gapEnd - static_cast<long>(round.stallMs * 1e6), gapEnd);
  if (const TWatchShared* shared = Watch.Shared()) {
    round.sleepMs = shared->sleep.Ms();
    round.sleepCore = shared->sleepCore.load();
    for (int i = 0; i < 4; ++i) round.sleepCall[i] = shared->sleepCall[i].load();
    round.sleeperThen = shared->gap.Overlaps(shared->sleep);
    round.otherMs = shared->otherNs.load() / 1e6;
    round.otherCall[0] = shared->otherCall.load();
  }
  // Listening ends; the forwarding goes before the next round asks again.
  tk::ChooseMenuItem(ChatForm->Disconnect2);
  tk::ProcessEventsUntil([] { return false; }, 300);
  tk::SetModalHook(nullptr);
  return round;
}

constexpr double kFrameMs = 16;

// A stall is the window's own for its work and for what it waited in the kernel; the time that
// it stood ready to run while other threads had the cores is the machine's. So is a wait in the
// kernel that was the loop's poll for its next tick, lasting far beyond its timeout of 1 ms:
// nothing woke the thread, not even its timer, so its core did not run. A process pinned to a
// core that slept past its time for all of the stall but a frame says that its core stood, and
// so did whatever ran on it or was woken onto it: the kernel hands a wake-up to an idle core and
// the thread waits there, counted as in the kernel, until that core runs again (in this virtual
// machine the thread's processor clock goes on meanwhile, so the loop's work does not tell it
// apart). An independent process that sees gaps as long in the same round says the same from
// outside. Null: the window's own.
const char* MachinesStall(const Round& R) {
  if (R.gapWorkMs + R.BlockedMs() <= kFrameMs)
    return "the machine's stall, not the window's (it waited for a core)";
  if (R.gapWorkMs <= kFrameMs && InTickPoll(R.sleepCall) &&
      R.gapWorkMs + R.BlockedMs() - R.sleepMs <= kFrameMs)
    return "the machine's stall, not the window's (its core stood: the loop's timer of 1 ms "
           "fired that late)";
  if (R.missedMs >= R.stallMs - kFrameMs)
    return "the machine's stall, not the window's (a core stood: the process pinned to it slept "
           "past its time as long)";
  if (R.gapWorkMs <= kFrameMs && R.sleeperMs >= R.stallMs - kFrameMs)
    return "the machine's stall, not the window's (the independent process stalled as long)";
  return nullptr;
}

const char* Verdict(const Round& R) {
  if (R.stallMs <= kFrameMs) return "goal met";
  const char* machines = MachinesStall(R);
  return machines ? machines : "goal NOT met";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string how = argc > 1 ? argv[1] : "?";
  TWatch watch;  // before Qt starts its threads
  tk::InitForTests(argc, argv);
  Application->CreateForm(ChatForm);
  ChatForm->Show();
  tk::ProcessEvents();

  std::vector<double> ms;
  Round worst;  // the round with the longest stall, box on
  // The longest stall of the rounds whose stall was not the machine's, and which round it was.
  double ownMs = 0;
  int ownRound = 0;
  double yardstick = 0;
  std::string note;
  for (int i = 0; i < kRounds; ++i) {
    const Round asked = Listen(watch, true, 0);
    if (!asked.noted) {
      std::printf("router, %s: no note within the wait\n", how.c_str());
      return 1;
    }
    const Round off = Listen(watch, false, asked.ms);
    std::printf(
        "round %d: box on: stall %.1f ms (work %.1f, waiting for a core %.1f, in the kernel %.1f), "
        "the loop's longest work %.1f ms, its longest sleep without running %.1f ms (in %s, on "
        "core %d), asleep in other calls %s, the independent process %.1f ms%s, the most a "
        "process pinned to a core slept past its time in the stall %.1f ms (core %d): %s; "
        "box off: stall %.1f ms (work %.1f, waiting for a core %.1f), the independent process "
        "%.1f ms\n",
        i + 1, asked.stallMs, asked.gapWorkMs, asked.gapQueuedMs, asked.BlockedMs(), asked.workMs,
        asked.sleepMs, CallName(asked.sleepCall).c_str(), asked.sleepCore,
        asked.OtherCalls().c_str(), asked.sleeperMs, asked.sleeperThen ? " at the same time" : "",
        asked.missedMs, asked.missedCore, Verdict(asked), off.stallMs, off.gapWorkMs,
        off.gapQueuedMs, off.sleeperMs);
    note = asked.note;
    ms.push_back(asked.ms);
    if (asked.stallMs > worst.stallMs) worst = asked;
    if ((asked.stallMs <= kFrameMs || !MachinesStall(asked)) && asked.stallMs > ownMs) {
      ownMs = asked.stallMs;
      ownRound = i + 1;
    }
    yardstick = std::max(yardstick, off.stallMs);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("note: %s\n", note.c_str());
  // Every round counts: the goal holds when no round stalled longer than a frame but by the
  // machine's doing.
  const char* verdict = ownMs <= kFrameMs ? Verdict(worst) : "goal NOT met";
  std::printf(
      "router, %s: Listen to the note %.1f ms (median of %d, slowest %.1f ms); longest stall of "
      "the event loop %.1f ms (at most 16 ms), %s: in it the loop worked %.1f ms, waited %.1f ms "
      "in the kernel and %.1f ms for a core; its longest sleep without running in that round "
      "%.1f ms, in %s on core %d, and asleep in other calls %s; an independent process "
      "sleeping 1 ms in a loop saw %.1f ms in that round%s, and of the processes pinned one to "
      "each core, the one on core %d slept %.1f ms past its time within the stall; %.1f ms with "
      "the box off; the longest stall that was not the machine's %.1f ms (round %d)\n",
      how.c_str(), ms[ms.size() / 2], kRounds, ms.back(), worst.stallMs, verdict, worst.gapWorkMs,
      worst.BlockedMs(), worst.gapQueuedMs, worst.sleepMs, CallName(worst.sleepCall).c_str(),
      worst.sleepCore, worst.OtherCalls().c_str(), worst.sleeperMs,
      worst.sleeperThen ? " at the same time" : "", worst.missedCore, worst.missedMs, yardstick,
      ownMs, ownRound);
  delete ChatForm;
  ChatForm = nullptr;
  ClearChatSecrets();
  tk::FinishTests();
  return 0;
}
