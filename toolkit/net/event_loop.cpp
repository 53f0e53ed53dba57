/*
 * Wraps one Qt event loop run behind ws::Loop and hooks two kinds of watcher into whichever loop
 * is running: a read notifier on a descriptor, and the thread dispatcher's aboutToBlock signal.
 * Each watcher keeps its handler in an Impl and calls it through tk::Guarded. Destroying the
 * watcher ends its calls.
 */
#include "toolkit/net/event_loop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QSocketNotifier>

#include "toolkit/guard.h"

namespace tk::net {
namespace {

class QtLoop : public ws::Loop {
 public:
  explicit QtLoop(bool Modal) : FFlags(Modal ? QEventLoop::DialogExec : QEventLoop::AllEvents) {}

  void Run() override {
    // A Quit that comes before Run is kept in FQuit, so a later Run returns at once instead of
    // entering a loop that nothing would end.
    if (FQuit) return;
    FLoop.exec(FFlags);
  }
  void Quit() override {
    FQuit = true;
    FLoop.quit();
  }

 private:
  QEventLoop FLoop;
  QEventLoop::ProcessEventsFlags FFlags;
  bool FQuit = false;
};

}  // namespace

std::unique_ptr<ws::Loop> CreateQtLoop(bool Modal) {
  return std::make_unique<QtLoop>(Modal);
}

struct FdWatch::Impl {
  Impl(int Fd, std::function<void()> Handler)
      : notifier(static_cast<qintptr>(Fd), QSocketNotifier::Read), handler(std::move(Handler)) {
    // The notifier is the context object, so the connection dies with the Impl and the captured
    // this never dangles.
    QObject::connect(&notifier, &QSocketNotifier::activated, &notifier,
                     [this] { tk::Guarded(handler); });
  }

  QSocketNotifier notifier;
  std::function<void()> handler;
};

FdWatch::FdWatch(int Fd, std::function<void()> OnReadable)
    : d(std::make_unique<Impl>(Fd, std::move(OnReadable))) {}
FdWatch::~FdWatch() = default;

void FdWatch::SetEnabled(bool Value) {
  d->notifier.setEnabled(Value);
}

struct IdleStep::Impl {
  explicit Impl(std::function<void()> Step) : step(std::move(Step)) {
    // The dispatcher is the thread's; it says when it is about to wait for events.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
      connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                    [this] { tk::Guarded(step); });
  }
  // The connection has no context object and the dispatcher outlives this Impl, so it must be cut
  // by hand before the captured this goes.
  ~Impl() { QObject::disconnect(connection); }

  std::function<void()> step;
  QMetaObject::Connection connection;
};

IdleStep::IdleStep(std::function<void()> Step) : d(std::make_unique<Impl>(std::move(Step))) {}
IdleStep::~IdleStep() = default;

}  // namespace tk::net
