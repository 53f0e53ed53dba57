// The event loop's longest stall while Nuvak's tor starts, bootstraps and makes an onion
// service, measured by a 1 ms timer on the same loop (the window's loop runs the component the
// same way); goal 16 ms, one frame. Stopping tor, which waits for it to end, is shown apart.
// Runs inside the private Tor network of tests/tor/torlab.sh (bench/tor_bench.sh starts it).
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
  tor.OnOnion = [&](TObject*, const std::string&, uint16_t) {
    onionAt = clock.elapsed();
    // What the loop went through up to here; then the end, timed on its own.
    const qint64 stall = worst;
    const qint64 stop = clock.nsecsElapsed();
    tor.Stop();
    stopNs = clock.nsecsElapsed() - stop;
    worst = stall;
    app.quit();
  };
  tor.OnError = [&](TObject*, TTorProblem, const std::string& Detail) {
    std::fprintf(stderr, "tor failed: %s\n", Detail.c_str());
    status = 1;
    app.quit();
  };
  tor.AddOnion(1212, listener.serverPort());
  // Start's own part: the directory, the configuration and the process.
  const qint64 startBegin = clock.nsecsElapsed();
  tor.Start();
  const qint64 startNs = clock.nsecsElapsed() - startBegin;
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
      "tor stop: %.1f ms to stop tor and remove its directory\n",
      static_cast<long long>(readyAt), static_cast<long long>(onionAt), steps, worst / 1e6,
      startNs / 1e6, stopNs / 1e6);
  return worst <= 16'000'000 ? 0 : 1;
}
