// The event loop's longest stall while Nuvak's tor starts, bootstraps and makes an onion
// service, measured by a 1 ms timer on the same loop (the window's loop runs the component the
// same way); goal 16 ms, one frame. Then Stop, and the loop's longest stall until tor has ended
// and its directory is gone, shown apart.
// Runs inside the private Tor network of tests/support/torlab.sh (bench/tor_bench.sh starts it).
// Usage: tor_stall_bench TORRC_LINES_FILE
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "toolkit/tor.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: tor_stall_bench TORRC_LINES_FILE\n", stderr);
    return 2;
  }
  QCoreApplication app(argc, argv);
  std::ifstream file(argv[1]);
  std::ostringstream lines;
  lines << file.rdbuf();
  TTorService::SetUserConfig(lines.str());
  QTcpServer listener;
  listener.listen(QHostAddress::LocalHost, 0);

  QElapsedTimer clock;
  clock.start();
  qint64 last = clock.nsecsElapsed(), worst = 0, readyAt = -1, onionAt = -1, stopNs = 0;
  qint64 stall = 0, stopAt = 0, endNs = 0;
  int steps = 0;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    worst = std::max(worst, now - last);
    last = now;
  });
  tick.start();

  TTorService tor(nullptr);
  int status = 0;
  tor.OnProgress = [&](TObject*, int, const std::string&) { ++steps; };
  tor.OnReady = [&](TObject*) { readyAt = clock.elapsed(); };
  QTimer ended;
  ended.setInterval(1);
  QObject::connect(&ended, &QTimer::timeout, [&] {
    if (tor.Stopping()) return;
    endNs = clock.nsecsElapsed() - stopAt;
    app.quit();
  });
  tor.OnOnion = [&](TObject*, const std::string&, uint16_t) {
    onionAt = clock.elapsed();
    // What the loop went through up to here; then the end, measured on its own.
    stall = worst;
    worst = 0;
    stopAt = clock.nsecsElapsed();
    tor.Stop();
    stopNs = clock.nsecsElapsed() - stopAt;
    ended.start();
  };
  tor.OnError = [&](TObject*, TTorProblem, const std::string& Detail) {
    std::fprintf(stderr, "tor failed: %s\n", Detail.c_str());
    status = 1;
    app.quit();
  };
  // From the running loop, as Listen does: Start's own part (the directory, the configuration
  // and the process) counts in both stalls.
  qint64 startNs = 0;
  QTimer::singleShot(0, &app, [&] {
    tor.AddOnion(1212, listener.serverPort());
    const qint64 startBegin = clock.nsecsElapsed();
    tor.Start();
    startNs = clock.nsecsElapsed() - startBegin;
  });
  QTimer::singleShot(120000, &app, [&] {
    std::fputs("no onion service within 120 s\n", stderr);
    status = 1;
    app.quit();
  });
  app.exec();
  if (status != 0) return status;
  std::printf(
      "tor: ready after %lld ms, onion service after %lld ms, %d progress steps\n"
      "tor stall: longest stall of the event loop %.1f ms while tor started, bootstrapped and "
      "made the service (goal 16 ms)\n"
      "tor start: %.1f ms in Start (directory, configuration, process)\n"
      "tor stop: %.1f ms in Stop; tor ended and its directory removed %.1f ms later, the loop's "
      "longest stall meanwhile %.1f ms (goal 16 ms)\n",
      static_cast<long long>(readyAt), static_cast<long long>(onionAt), steps, stall / 1e6,
      startNs / 1e6, stopNs / 1e6, endNs / 1e6, worst / 1e6);
  return std::max(stall, worst) <= 16'000'000 ? 0 : 1;
}
