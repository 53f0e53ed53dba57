// TRouterPort (toolkit/router.h) and the worker thread behind it: it alone calls the router, one
// request after another, and hands each outcome to the UI thread through a queued call.
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "toolkit/guard.h"
#include "toolkit/router.h"
#include "toolkit/router/natpmp_gateway.h"
#include "toolkit/router/session.h"
#include "toolkit/router/upnp_gateway.h"

namespace {

using Clock = std::chrono::steady_clock;

// NAT-PMP's wait covers libnatpmp's first three tries (0, 250 and 750 ms); UPnP's discovery
// leaves time for the device's description and the mapping within the user's wait.
constexpr std::chrono::milliseconds kNatPmpWait{1000};
constexpr std::chrono::milliseconds kDiscoveryWait{1000};
// How long the end waits for a worker that may hold a forwarding on the router: the request under
// way runs out, then the forwarding is taken back, each within miniupnpc's own bounds (3 s to
// connect, 5 s for an answer) on a router that stopped answering.
constexpr std::chrono::milliseconds kCloseWait{10000};
// A worker that holds nothing is let go after this, when it is still in a request then (a device
// that does not answer): it asks for nothing more.
constexpr std::chrono::milliseconds kIdleCloseWait{300};
constexpr std::chrono::milliseconds kCloseCheck{20};

router::TSeconds SecondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
}

// What the UI thread and the worker share; the worker holds it as long as it runs, which may
// outlast the component when a router stalls the last request.
struct TShared {
  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable done;
  // What is wanted: a port (0 none), counted so that the worker sees every change.
  uint16_t port = 0;
  unsigned generation = 0;
  bool quit = false;
  bool finished = false;
  // Begun before quit, seen by the session between its steps.
  router::TSessionEnd end;
  // Where outcomes go; cleared, under the lock, when the component goes.
  QPointer<QObject> receiver;
  std::function<void(unsigned Generation, const router::TResult& Result)> deliver;
};

void Post(TShared& Shared, unsigned Generation, const router::TResult& Result) {
  std::lock_guard<std::mutex> hold(Shared.lock);
  if (!Shared.receiver) return;
  auto deliver = Shared.deliver;
  QMetaObject::invokeMethod(
      Shared.receiver.data(), [deliver, Generation, Result] { deliver(Generation, Result); },
      Qt::QueuedConnection);
}

void Work(std::shared_ptr<TShared> Shared) {
  // Background work: on a busy machine the UI thread goes first.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
  router::TLibNatPmp natpmp(kNatPmpWait);
  router::TMiniUpnp upnp(kDiscoveryWait);
  router::TSystemHost host;
  router::TSession session(natpmp, upnp, host, {}, &Shared->end);
  unsigned seen = 0;
  uint16_t held = 0;
  std::unique_lock<std::mutex> hold(Shared->lock);
  for (;;) {
    const router::TSeconds due = session.NextDue();
    auto changed = [&] { return Shared->quit || Shared->generation != seen; };
    if (due == router::kNever) {
      Shared->wake.wait(hold, changed);
    } else {
      const auto at = Clock::time_point(std::chrono::seconds(due));
      Shared->wake.wait_until(hold, at, changed);
    }
    const bool quit = Shared->quit;
    const unsigned generation = Shared->generation;
    const uint16_t port = Shared->port;
    hold.unlock();
    if (generation != seen || quit) {
      seen = generation;
      // Also what an Open that the end cut short was granted.
      if (held != 0 || quit) session.Close();
      held = 0;
      if (quit) break;
      if (port != 0) {
        const router::TResult result = session.Open(port, SecondsNow());
        held = port;
        Post(*Shared, generation, result);
      }
    } else if (held != 0) {
      if (auto result = session.Maintain(SecondsNow())) Post(*Shared, generation, *result);
    }
    hold.lock();
  }
  hold.lock();
  Shared->finished = true;
  Shared->done.notify_all();
}

}  // namespace

struct TRouterPort::Impl {
  explicit Impl(TRouterPort* Self) : self(Self) {
    shared->receiver = &receiver;
    shared->deliver = [this](unsigned Generation, const router::TResult& Result) {
      Deliver(Generation, Result);
    };
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &receiver, [this] { NoAnswer(); });
  }

  ~Impl() {
    deadline.stop();
    if (!worker.joinable()) return;  // never asked: nothing runs, nothing is held
    shared->end.Begin();
    std::unique_lock<std::mutex> hold(shared->lock);
    shared->receiver = nullptr;
    shared->quit = true;
    shared->wake.notify_all();
    // The forwarding goes before the program does: the worker adds nothing from now on, and is
    // waited for while the router may hold something of ours, unless the router stalls.
    const Clock::time_point start = Clock::now();
    while (!shared->finished) {
      const Clock::duration waited = Clock::now() - start;
      if (waited >= kCloseWait || (waited >= kIdleCloseWait && !shared->end.Holding())) break;
      shared->done.wait_for(hold, kCloseCheck);
    }
    const bool finished = shared->finished;
    hold.unlock();
    if (finished)
      worker.join();
    else
      worker.detach();
  }

  void Want(uint16_t Port) {
    {
      std::lock_guard<std::mutex> hold(shared->lock);
      shared->port = Port;
      current = ++shared->generation;
      answered = false;
      shared->wake.notify_all();
    }
    // The worker starts with the first request, so that a program that never asks the router
    // starts no thread for it before its first screen.
    if (Port != 0 && !worker.joinable()) worker = std::thread(Work, shared);
  }

  // Runs on the UI thread, from the event loop.
  void Deliver(unsigned Generation, const router::TResult& Result) {
    if (Generation != current || port == 0) return;
    answered = true;
    deadline.stop();
    Tell(Result);
  }

  void NoAnswer() {
    if (answered || port == 0) return;
    answered = true;
    router::TResult result;
    result.Outcome = router::TOutcome::Refused;
    result.Port = port;
    result.Problem = router::TProblem::NoAnswerInTime;
    Tell(result);
  }

  void Tell(const router::TResult& Result) {
    tk::Guarded([&] {
      if (self->OnResult) self->OnResult(self, Result);
    });
  }

  TRouterPort* self;
  QObject receiver;
  QTimer deadline;
  std::shared_ptr<TShared> shared = std::make_shared<TShared>();
  unsigned current = 0;
  uint16_t port = 0;
  bool answered = false;
  std::thread worker;
};

TRouterPort::TRouterPort(TComponent* AOwner)
    : TComponent(AOwner), d(std::make_unique<Impl>(this)) {}

TRouterPort::~TRouterPort() = default;

void TRouterPort::Open(uint16_t Port) {
  d->port = Port;
  d->Want(Port);
  d->deadline.start(AnswerWithinMs);
}

void TRouterPort::Close() {
  d->port = 0;
  d->deadline.stop();
  d->Want(0);
}

bool TRouterPort::Active() const {
  return d->port != 0;
}
