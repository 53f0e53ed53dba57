#include "toolkit/extctrls.h"

#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <climits>

#include "toolkit/control_p.h"
#include "toolkit/guard.h"
#include "toolkit/lifetime_p.h"

namespace {

// Draws a lowered edge: a dark line with a light one below or inside it.
class BevelWidget : public QWidget {
 public:
  TBevelShape shape = bsBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor dark = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    const int w = width(), h = height();
    switch (shape) {
      case bsTopLine:
        p.setPen(dark), p.drawLine(0, 0, w - 1, 0);
        p.setPen(light), p.drawLine(0, 1, w - 1, 1);
        break;
      case bsBottomLine:
        p.setPen(dark), p.drawLine(0, h - 2, w - 1, h - 2);
        p.setPen(light), p.drawLine(0, h - 1, w - 1, h - 1);
        break;
      case bsBox:
        p.setPen(dark), p.drawRect(0, 0, w - 2, h - 2);
        p.setPen(light), p.drawRect(1, 1, w - 2, h - 2);
        break;
    }
  }
};

}  // namespace

struct TBevel::Impl : TControl::Impl {
  Impl() : TControl::Impl(new BevelWidget) {}
  BevelWidget* view() const { return static_cast<BevelWidget*>(widget.data()); }
};

TBevel::TBevel(TComponent* AOwner) : TControl(AOwner, std::make_unique<Impl>()) {}

TBevelShape TBevel::Shape() const {
  return tk::Private(this).view()->shape;
}

void TBevel::SetShape(TBevelShape Value) {
  tk::Private(this).view()->shape = Value;
  tk::Private(this).view()->update();
}

// ---- TTimer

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
