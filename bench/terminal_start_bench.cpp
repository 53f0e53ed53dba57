// Start-up of the terminal face until its first screen is drawn, against a bare program that
// draws one screen (bench/bare_terminal.cpp) built on the libraries that the terminal face needs,
// Qt Core and Qt Network (bare_terminal_on_qt): what is left over it is the program's own. The
// same bare program on ncurses alone is measured for information. Each program runs in a
// pseudo-terminal of the bench's own, 120 x 40; its time is from the fork to the last byte of
// what it draws before it falls quiet for 300 ms. The runs alternate, and the medians are
// compared.
// Usage: terminal_start_bench path/to/nuvak path/to/bare_terminal [runs [path/to/bare_on_qt]]
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/pty_terminal.h"

namespace {

double StartMs(const std::vector<std::string>& Argv, std::size_t& Drawn) {
  bench::TPtyTerminal terminal;
  if (!terminal.Start(Argv, 120, 40)) return -1;
  Drawn = terminal.ReadUntilQuiet(std::chrono::milliseconds(300)).size();
  const double ms =
      std::chrono::duration<double, std::milli>(terminal.LastByte - terminal.Started).count();
  terminal.Stop();
  return Drawn == 0 ? -1 : ms;
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs(
        "usage: terminal_start_bench path/to/nuvak path/to/bare_terminal [runs "
        "[path/to/bare_on_qt]]\n",
        stderr);
    return 2;
  }
  const int runs = argc > 3 ? std::atoi(argv[3]) : 15;
  const std::vector<std::string> nuvak = {argv[1], "--terminal"};
  const std::vector<std::string> bare = {argv[2]};
  const std::vector<std::string> onQt = {argc > 4 ? argv[4] : ""};
  std::vector<double> ours, yardstick, qtYardstick;
  std::size_t drawnOurs = 0, drawnBare = 0, drawnOnQt = 0;
  StartMs(nuvak, drawnOurs);  // one of each first, so that all start from a warm page cache
  StartMs(bare, drawnBare);
  if (argc > 4) StartMs(onQt, drawnOnQt);
  for (int i = 0; i < runs; ++i) {
    ours.push_back(StartMs(nuvak, drawnOurs));
    yardstick.push_back(StartMs(bare, drawnBare));
    if (argc > 4) qtYardstick.push_back(StartMs(onQt, drawnOnQt));
    if (ours.back() < 0 || yardstick.back() < 0 || (argc > 4 && qtYardstick.back() < 0)) {
      std::fputs("a program drew nothing\n", stderr);
      return 1;
    }
  }
  const double a = Median(ours), b = Median(yardstick);
  std::printf(
      "start-up to the first screen: nuvak --terminal %.1f ms (%zu bytes drawn), bare "
      "ncurses program %.1f ms (%zu bytes drawn), median of %d runs\n",
      a, drawnOurs, b, drawnBare, runs);
  std::printf(
      "ratio terminal start-up, nuvak --terminal over a bare ncurses program: %.3f "
      "(for information)\n",
      a / b);
  if (argc > 4) {
    const double q = Median(qtYardstick);
    std::printf(
        "ratio terminal start-up, nuvak --terminal over the bare program on Qt Core and Network "
        "(%.1f ms): %.3f (at most 1.15) %s\n",
        q, a / q, a / q <= 1.15 ? "goal met" : "goal NOT met");
  }
  return 0;
}
