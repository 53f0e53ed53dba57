// The Qt side of controls; inside the toolkit only.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "toolkit/controls.h"
#include "toolkit/private_p.h"

struct TControl::Impl {
  explicit Impl(QWidget* AWidget);
  virtual ~Impl() = default;

  // The widget that stands for the control on screen. Held by QPointer: when Qt frees it with
  // its parent widget first, the control's destructor finds null here and frees nothing twice.
  QPointer<QWidget> widget;
  TControl* self = nullptr;
  TWinControl* parent = nullptr;
  TAlign align = alNone;
  bool visible = true;
  bool tabStop = false;     // set by controls that take the focus
  int wantedTabOrder = -1;  // given before the control had a parent

  // For holders of other controls: the widget their children are placed in, their children in
  // the order of placing, and those that take the focus, in focus order.
  QPointer<QWidget> client;
  std::vector<TControl*> children;
  std::vector<TControl*> tabList;

  void AddChild(TControl* Child);
  void RemoveChild(TControl* Child);
  void Realign();
  void RechainTabOrder();
  // Realigns whenever the client area changes size.
  void WatchClient();
};

namespace tk {

// The control a widget belongs to, or nullptr.
TControl* ControlOf(const QWidget* Widget);

template <class W>
W* WidgetAs(const TControl* Control) {
  return static_cast<W*>(tk::Private(Control).widget.data());
}

// Calls Fn on every event of Watched of the given type, for as long as Watched lives. Fn
// returns true to keep the event from the widget.
template <class Fn>
QObject* OnEvent(QObject* Watched, QEvent::Type Type, Fn Handler);

class EventHook : public QObject {
 public:
  using Fn = std::function<bool(QEvent*)>;
  EventHook(QObject* Watched, QEvent::Type Type, Fn Handler)
      : QObject(Watched), FType(Type), FHandler(std::move(Handler)) {
    Watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == parent() && Event->type() == FType) return FHandler(Event);
    return false;
  }

 private:
  QEvent::Type FType;
  Fn FHandler;
};

template <class Fn>
QObject* OnEvent(QObject* Watched, QEvent::Type Type, Fn Handler) {
  return new EventHook(Watched, Type, EventHook::Fn(std::move(Handler)));
}

}  // namespace tk
