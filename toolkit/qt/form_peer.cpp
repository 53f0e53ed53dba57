// A form as a top-level QWidget: a fixed-size client area, with the menu bar above it.
#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <vector>

#include "toolkit/qt/graphics.h"
#include "toolkit/qt/peers.h"
#include "toolkit/qt/textcodec.h"

namespace tk::qt {
namespace {

class FormPeer final : public HolderPeer<ws::FormPeer> {
 public:
  explicit FormPeer(TForm* Form) : HolderPeer(Form, new QWidget(nullptr, Qt::Window)), FForm(Form) {
    FLayout = new QVBoxLayout(widget);
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
    // The window takes the size of its client area plus the menu bar, and the user cannot
    // change it.
    FLayout->setSizeConstraint(QLayout::SetFixedSize);
    client = new QWidget(widget);
    client->setAutoFillBackground(true);
    FLayout->addWidget(client);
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

  void SetCaption(const std::string& Value) override { widget->setWindowTitle(ToQString(Value)); }
  void SetClientSize(int Width, int Height) override { client->setFixedSize(Width, Height); }

  void SetBorderStyle(TBorderStyle Value) override {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (Value != bsDialog) flags |= Qt::WindowMinimizeButtonHint;
    const bool shown = widget->isVisible();
    widget->setWindowFlags(flags);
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
    const Placement wanted{Position, Left, Top, client->width(), client->height()};
    if (!widget->isVisible() || !(wanted == FPlaced)) ApplyPosition(wanted);
    widget->show();
    widget->raise();
    widget->activateWindow();
  }

  void Hide() override { widget->hide(); }

  void SetModal(bool Value) override {
    widget->setWindowModality(Value ? Qt::ApplicationModal : Qt::NonModal);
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
};

}  // namespace

std::unique_ptr<ws::FormPeer> MakeFormPeer(TForm* Form) {
  return std::make_unique<FormPeer>(Form);
}

}  // namespace tk::qt
