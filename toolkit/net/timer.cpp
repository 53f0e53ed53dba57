// TTimer (toolkit/extctrls.h) on a QTimer: Qt Core only, so that both faces run it.
#include <QTimer>
#include <algorithm>
#include <climits>

#include "toolkit/core/lifetime.h"
#include "toolkit/extctrls.h"
#include "toolkit/guard.h"

struct TTimer::Impl {
  explicit Impl(TTimer* Self) : self(Self) {
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this] { Fire(); });
  }

  ~Impl() {
    timer->stop();
    // A timer freed by its own handler is still inside Qt's delivery of the timeout.
    if (firing) {
      QObject::disconnect(timer, nullptr, nullptr, nullptr);
      timer->deleteLater();
    } else {
      delete timer;
    }
  }

  void Fire() {
    if (!self->OnTimer) return;
    const bool outer = !firing;
    firing = true;
    const auto life = lifetime.Observe();
    // A copy, so that a handler that frees its timer, and with it OnTimer, runs to its end.
    const TNotifyEvent handler = self->OnTimer;
    TTimer* sender = self;
    tk::Guarded([&] { handler(sender); });
    if (!life.Ended() && outer) firing = false;
  }

  // Runs the timer when it should run, from a whole interval on.
  void Update() {
    timer->stop();
    if (enabled && interval > 0)
      timer->start(static_cast<int>(std::min<uint32_t>(interval, INT_MAX)));
  }

  TTimer* self;
  QTimer* timer = new QTimer;
  bool enabled = true;
  uint32_t interval = 1000;
  bool firing = false;
  tk::Lifetime lifetime;
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), d(std::make_unique<Impl>(this)) {
  d->Update();
}

TTimer::~TTimer() = default;

bool TTimer::Enabled() const {
  return d->enabled;
}

void TTimer::SetEnabled(bool Value) {
  if (Value == d->enabled) return;
  d->enabled = Value;
  d->Update();
}

uint32_t TTimer::Interval() const {
  return d->interval;
}

void TTimer::SetInterval(uint32_t Value) {
  if (Value == d->interval) return;
  d->interval = Value;
  d->Update();
}
