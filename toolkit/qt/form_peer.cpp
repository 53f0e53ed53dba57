// A form as a top-level QWidget: the client area, with the menu bar above it.
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "toolkit/qt/graphics.h"
#include "toolkit/qt/peers.h"
#include "toolkit/qt/textcodec.h"

namespace tk::qt {
namespace {

// The window: Tab and Shift+Tab go along the core's focus order, which reaches into the shown
// page and leaves out what the core leaves out (a page control's tab bar of one tab).
class FormWindow final : public QWidget {
 public:
  explicit FormWindow(TForm* Form) : QWidget(nullptr, Qt::Window), FForm(Form) {}

 protected:
  bool focusNextPrevChild(bool Next) override {
    const TControl* from = ControlOf(QApplication::focusWidget());
    // A widget within a control (none here now) counts as the control.
    for (QWidget* w = QApplication::focusWidget(); !from && w && w != this; w = w->parentWidget())
      from = ControlOf(w);
    if (QWidget* to = WidgetOf(ws::NextInFocusOrder(FForm, from, Next ? 1 : -1))) {
      to->setFocus(Next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
    return QWidget::focusNextPrevChild(Next);
  }

 private:
  TForm* FForm;
};

// A key of the window itself, whichever of its controls has the focus.
QAction* WindowKey(QWidget* Window, const QKeySequence& Key, std::function<void()> Run) {
  auto* action = new QAction(Window);
  action->setShortcut(Key);
  action->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(action, &QAction::triggered, action, std::move(Run));
  Window->addAction(action);
  return action;
}

class FormPeer final : public HolderPeer<ws::FormPeer> {
 public:
  explicit FormPeer(TForm* Form) : HolderPeer(Form, new FormWindow(Form)), FForm(Form) {
    FLayout = new QVBoxLayout(widget);
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
    // The window takes the size of its client area plus the menu bar; the border style says
    // whether the user may make it larger.
    FLayout->setSizeConstraint(QLayout::SetFixedSize);
    client = new QWidget(widget);
    client->setAutoFillBackground(true);
    FLayout->addWidget(client);
    // The size the user gives the window is the client area's in the core, which lays out the
    // controls anew.
    FHooks.emplace_back(OnEvent(client.data(), QEvent::Resize, [this](QEvent*) {
      if (client->width() != FForm->ClientWidth() || client->height() != FForm->ClientHeight())
        core::Resized(FForm, client->width(), client->height());
      return false;
    }));
    // Esc cancels a dialog as its close box does; it is the window's only while modal, so that
    // elsewhere the focused control has it.
    FEscape =
        WindowKey(widget, QKeySequence(Qt::Key_Escape), [this] { core::FormCancelAsked(FForm); });
    FEscape->setEnabled(false);
    WindowKey(widget, QKeySequence(Qt::CTRL | Qt::Key_Q), [] { core::QuitAsked(); });
    FHooks.emplace_back(OnEvent(widget.data(), QEvent::Close, [this](QEvent*) {
      core::FormCloseAsked(FForm);
      return false;  // the window hides itself
    }));
    FHooks.emplace_back(OnEvent(widget.data(), QEvent::WindowActivate, [this](QEvent*) {
      core::FormActivated(FForm);
      return false;
    }));
    FHooks.emplace_back(OnEvent(widget.data(), QEvent::WindowDeactivate, [this](QEvent*) {
      core::FormDeactivated(FForm);
      return false;
    }));
  }

  // The window goes in the base's destructor, and may report its deactivation as it goes: by
  // then this part of the peer is gone, so its hooks go first.
  ~FormPeer() override {
    for (const QPointer<QObject>& hook : FHooks) delete hook.data();
  }

  // A form is always a top-level window, placed by Show.
  void SetParent(ws::WinControlPeer*) override {}
  void SetBounds(const ws::TRect&) override {}

  void SetCaption(const std::string& Value) override {
    widget->setWindowTitle(ToWindowTitle(Value));
  }
  void SetClientSize(int Width, int Height) override {
    FDesigned = QSize(Width, Height);
    ApplySize();
  }

  void SetBorderStyle(TBorderStyle Value) override {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (Value != bsDialog) flags |= Qt::WindowMinimizeButtonHint;
    if (Value == bsSizeable) flags |= Qt::WindowMaximizeButtonHint;
    FSizeable = Value == bsSizeable;
    const bool shown = widget->isVisible();
    widget->setWindowFlags(flags);
    ApplySize();
    if (shown) widget->show();
  }

  void SetColor(TColor Value) override {
    for (QWidget* w : {widget.data(), client.data()}) {
      QPalette p = w->palette();
      p.setColor(QPalette::Window, ToQColor(Value));
      w->setPalette(p);
    }
  }

  void SetFont(const TFont& Font) override { client->setFont(ToQFont(Font)); }

  void SetMenu(ws::MainMenuPeer* Menu) override {
    if (QMenuBar* old = FBar) {
      FLayout->setMenuBar(nullptr);
      old->setParent(nullptr);
    }
    FBar = Menu ? BarOf(Menu) : nullptr;
    if (QMenuBar* bar = FBar) {
      // The platform's bar is 19 pixels high; a larger font makes it taller.
      bar->setMinimumHeight(19);
      bar->setParent(widget);
      FLayout->setMenuBar(bar);
      bar->show();
    }
    FLayout->invalidate();  // the window fits its client area and the bar anew
  }

  void Show(TPosition Position, int Left, int Top) override {
    const bool opening = !widget->isVisible();
    const Placement wanted{Position, Left, Top, FDesigned.width(), FDesigned.height()};
    if (opening || !(wanted == FPlaced)) ApplyPosition(wanted);
    widget->show();
    widget->raise();
    widget->activateWindow();
    // The focus goes where the form says, not to the first widget Qt would choose.
    if (opening)
      if (QWidget* first = WidgetOf(ws::FirstFocus(FForm))) first->setFocus(Qt::TabFocusReason);
  }

  void Hide() override { widget->hide(); }

  void SetActiveControl(ws::ControlPeer* /*Control*/) override {
    if (!widget->isVisible()) return;
    if (QWidget* wanted = WidgetOf(ws::FirstFocus(FForm))) wanted->setFocus(Qt::OtherFocusReason);
  }

  void SetModal(bool Value) override {
    widget->setWindowModality(Value ? Qt::ApplicationModal : Qt::NonModal);
    FEscape->setEnabled(Value);
  }

  ws::TRect ScreenBounds() const override {
    return {widget->x(), widget->y(), client->width(), client->height()};
  }

  void Alert() override { QApplication::alert(widget); }

 private:
  struct Placement {
    TPosition position;
    int left, top, width, height;
    bool operator==(const Placement&) const = default;
  };

  // A fixed window is exactly its client area and bar; a sizeable one opens at that size and
  // may grow.
  void ApplySize() {
    if (!FDesigned.isValid()) return;
    if (!FSizeable) {
      FLayout->setSizeConstraint(QLayout::SetFixedSize);
      client->setFixedSize(FDesigned);
      return;
    }
    FLayout->setSizeConstraint(QLayout::SetMinimumSize);
    client->setMinimumSize(FDesigned);
    client->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    client->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (!widget->isVisible()) {
      client->resize(FDesigned);
      widget->adjustSize();
    }
  }

  void ApplyPosition(const Placement& Wanted) {
    FPlaced = Wanted;
    if (Wanted.position == poDesigned) {
      widget->move(Wanted.left, Wanted.top);
      return;
    }
    QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    widget->adjustSize();
    QRect frame = widget->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    widget->move(frame.topLeft());
  }

  TForm* FForm;
  std::vector<QPointer<QObject>> FHooks;  // the window's close and activation hooks
  QVBoxLayout* FLayout;
  QPointer<QMenuBar> FBar;
  Placement FPlaced{poDesigned, 0, 0, 0, 0};
  QSize FDesigned{-1, -1};
  bool FSizeable = false;
  QAction* FEscape = nullptr;
};

}  // namespace

std::unique_ptr<ws::FormPeer> Peers::Make(TForm* Form) {
  return std::make_unique<FormPeer>(Form);
}

}  // namespace tk::qt
