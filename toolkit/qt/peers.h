// The Qt Widgets backend's peers and the helpers they share; inside the toolkit only (the test
// seam reaches the widgets through WidgetOf).
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit/core/widgetset.h"

class QAction;
class QMenuBar;

namespace tk::qt {

// The widgets that stand for a control on screen: the control's own, and for holders of other
// controls the one their children are placed in. Held by QPointer: when Qt frees a widget with
// its parent first, the peer finds null here and frees nothing twice.
class Widgets {
 public:
  Widgets(TControl* Control, QWidget* Widget);
  virtual ~Widgets();
  Widgets(const Widgets&) = delete;
  Widgets& operator=(const Widgets&) = delete;

  TControl* control;
  QPointer<QWidget> widget;
  QPointer<QWidget> client;
};

// What every control does the same on Qt; Base is the widget-set interface of its kind.
template <class Base>
class Peer : public Base, public Widgets {
 public:
  using Widgets::Widgets;

  void SetParent(ws::WinControlPeer* Parent) override {
    if (!widget) return;
    auto* holder = dynamic_cast<Widgets*>(Parent);
    widget->setParent(holder ? holder->client.data() : nullptr);
  }
  void SetBounds(const ws::TRect& B) override {
    if (widget) widget->setGeometry(B.Left, B.Top, B.Width, B.Height);
  }
  void SetVisible(bool Value) override {
    if (widget) widget->setVisible(Value);
  }
  void SetEnabled(bool Value) override {
    if (widget) widget->setEnabled(Value);
  }
  void SetAccessibleName(const std::string& Value) override;
  void SetAccessibleDescription(const std::string& Value) override;
};

// For holders: the focus order of their children.
template <class Base>
class HolderPeer : public Peer<Base> {
 public:
  using Peer<Base>::Peer;
  void SetTabOrder(const std::vector<ws::ControlPeer*>& Order) override;
};

void SetAccessibleName(QWidget* Widget, const std::string& Value);
void SetAccessibleDescription(QWidget* Widget, const std::string& Value);
void ChainTabOrder(const std::vector<ws::ControlPeer*>& Order);

template <class Base>
void Peer<Base>::SetAccessibleName(const std::string& Value) {
  qt::SetAccessibleName(widget, Value);
}
template <class Base>
void Peer<Base>::SetAccessibleDescription(const std::string& Value) {
  qt::SetAccessibleDescription(widget, Value);
}
template <class Base>
void HolderPeer<Base>::SetTabOrder(const std::vector<ws::ControlPeer*>& Order) {
  ChainTabOrder(Order);
}

// The widget of a control (for a form, its window), or nullptr.
QWidget* WidgetOf(const TControl* Control);
// The client area of a form or a tab sheet.
QWidget* ClientOf(const TControl* Control);
// The control a widget stands for, or nullptr.
TControl* ControlOf(const QWidget* Widget);
// The widget of a control, as its kind of widget.
template <class W>
W* WidgetAs(const TControl* Control) {
  return static_cast<W*>(WidgetOf(Control));
}

// What a menu item and a main menu are shown by.
QAction* ActionOf(const TMenuItem* Item);
QMenuBar* BarOf(const TMainMenu* Menu);
QMenuBar* BarOf(ws::MainMenuPeer* Menu);

// Calls Handler on every event of Watched of the given type, for as long as Watched lives.
// Handler returns true to keep the event from the widget.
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

// The peers, one maker per kind, each beside its peer (toolkit/qt/*_peer(s).cpp), for
// ws::WidgetSetOf.
struct Peers {
  static std::unique_ptr<ws::FormPeer> Make(TForm* Form);
  static std::unique_ptr<ws::MemoPeer> Make(TMemo* Memo);
  static std::unique_ptr<ws::EditPeer> Make(TEdit* Edit);
  static std::unique_ptr<ws::ButtonPeer> Make(TButton* Button);
  static std::unique_ptr<ws::CheckBoxPeer> Make(TCheckBox* Box);
  static std::unique_ptr<ws::LabelPeer> Make(TLabel* Label);
  static std::unique_ptr<ws::BevelPeer> Make(TBevel* Bevel);
  static std::unique_ptr<ws::StatusBarPeer> Make(TStatusBar* Bar);
  static std::unique_ptr<ws::PageControlPeer> Make(TPageControl* Pages);
  static std::unique_ptr<ws::TabSheetPeer> Make(TTabSheet* Sheet);
  static std::unique_ptr<ws::MenuItemPeer> Make(TMenuItem* Item);
  static std::unique_ptr<ws::MainMenuPeer> Make(TMainMenu* Menu);
};

}  // namespace tk::qt
