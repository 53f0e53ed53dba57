// Start-up time until the window is shown, and memory when idle: a program against a yardstick
// program, measured from outside on the X server named by DISPLAY (bench/window_start_bench.sh
// starts a private Xvfb). Each start is timed from the fork to the MapNotify of the first
// top-level window whose _NET_WM_PID is the child's; after that the child idles for a second and
// its VmRSS is read from /proc. The runs of the two programs alternate, and the medians of each
// go into the ratios.
// Usage: window_start_bench PROGRAM YARDSTICK [RUNS]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;
constexpr auto StartTimeout = std::chrono::seconds(20);
constexpr auto Idle = std::chrono::seconds(1);

struct TSample {
  double StartMs = 0;
  long RssKiB = 0;
};

// The _NET_WM_PID of Window, or 0 when it has none.
long PidOf(Display* X, Window W) {
  static const Atom NetWmPid = XInternAtom(X, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(X, W, NetWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 32 && count == 1)
    pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return pid;
}

// Waits for the next X event until Deadline; false when none came.
bool NextEvent(Display* X, XEvent& Event, TClock::time_point Deadline) {
  while (!XPending(X)) {
    const auto left = Deadline - TClock::now();
    if (left <= TClock::duration::zero()) return false;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
    timeval wait{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(X), &fds);
    select(ConnectionNumber(X) + 1, &fds, nullptr, nullptr, &wait);
  }
  XNextEvent(X, &Event);
  return true;
}

long VmRssKiB(pid_t Pid) {
  std::ifstream status("/proc/" + std::to_string(Pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

void End(pid_t Pid) {
  kill(Pid, SIGTERM);
  for (int i = 0; i < 300; ++i) {
    if (waitpid(Pid, nullptr, WNOHANG) == Pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(Pid, SIGKILL);
  waitpid(Pid, nullptr, 0);
}

// One start of Program: the time until its window is mapped, and its memory once it idled.
bool Measure(Display* X, const char* Program, TSample& Sample) {
  const auto started = TClock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    unsetenv("QT_QPA_PLATFORM");  // the X server, as a user's desktop
    std::freopen("/dev/null", "w", stderr);
    execl(Program, Program, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return false;
  bool shown = false;
  XEvent event;
  while (!shown && NextEvent(X, event, started + StartTimeout))
    shown = event.type == MapNotify && PidOf(X, event.xmap.window) == pid;
  if (shown) {
    Sample.StartMs = std::chrono::duration<double, std::milli>(TClock::now() - started).count();
    std::this_thread::sleep_for(Idle);
    Sample.RssKiB = VmRssKiB(pid);
  }
  End(pid);
  while (XPending(X)) XNextEvent(X, &event);  // what the window did while it went
  return shown && Sample.RssKiB > 0;
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  const std::size_t n = Values.size();
  return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

const char* BaseName(const char* Path) {
  const char* slash = std::strrchr(Path, '/');
  return slash ? slash + 1 : Path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PROGRAM YARDSTICK [RUNS]\n", argv[0]);
    return 2;
  }
  const char* programs[2] = {argv[1], argv[2]};
  const int runs = argc > 3 ? std::atoi(argv[3]) : 9;
  Display* x = XOpenDisplay(nullptr);
  if (!x) {
    std::fprintf(stderr, "no X server at DISPLAY\n");
    return 2;
  }
  // Top-level windows are the root's children: their MapNotify comes to the root.
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
  XSync(x, False);

  std::vector<double> startMs[2], rssKiB[2];
  // One start each first, not counted: the first start fills the caches of the system.
  for (int run = -1; run < runs; ++run) {
    for (int turn = 0; turn < 2; ++turn) {
      const int which = (run + turn) % 2 == 0 ? 0 : 1;  // the order alternates from run to run
      TSample sample;
      if (!Measure(x, programs[which], sample)) {
        std::fprintf(stderr, "%s did not show its window\n", programs[which]);
        return 1;
      }
      std::printf("run %2d  %-16s start-up %7.1f ms   idle RSS %7.1f MiB%s\n", run + 1,
                  BaseName(programs[which]), sample.StartMs, sample.RssKiB / 1024.0,
                  run < 0 ? "   (warm-up, not counted)" : "");
      std::fflush(stdout);
      if (run < 0) continue;
      startMs[which].push_back(sample.StartMs);
      rssKiB[which].push_back(static_cast<double>(sample.RssKiB));
    }
  }
  XCloseDisplay(x);

  const double start[2] = {Median(startMs[0]), Median(startMs[1])};
  const double rss[2] = {Median(rssKiB[0]), Median(rssKiB[1])};
  for (int i = 0; i < 2; ++i)
    std::printf("median %-16s start-up %7.1f ms   idle RSS %7.1f MiB   (%d runs)\n",
                BaseName(programs[i]), start[i], rss[i] / 1024.0, runs);
  const double ratios[2] = {start[0] / start[1], rss[0] / rss[1]};
  const char* what[2] = {"start-up until the window is shown", "idle RSS"};
  const double goals[2] = {1.15, 1.20};
  for (int i = 0; i < 2; ++i)
    std::printf("ratio %s/%s, %s (at most %.2f): %.3f, %s\n", BaseName(programs[0]),
                BaseName(programs[1]), what[i], goals[i], ratios[i],
                ratios[i] <= goals[i] ? "goal met" : "goal NOT met");
  return 0;
}
