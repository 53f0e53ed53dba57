// Menu items as QActions, submenus as QMenus, and the main menu as a QMenuBar in the window.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "toolkit/qt/peers.h"
#include "toolkit/qt/textcodec.h"

namespace tk::qt {
namespace {

class MenuItemPeer final : public ws::MenuItemPeer {
 public:
  explicit MenuItemPeer(TMenuItem* Item) : action(new QAction) {
    QObject::connect(action, &QAction::triggered, action, [this, Item] {
      // Qt toggles a checkable action by itself; here only the handler changes the mark.
      action->setCheckable(Item->Checked());
      action->setChecked(Item->Checked());
      core::MenuItemChosen(Item);
    });
  }

  ~MenuItemPeer() override {
    if (action) action->setMenu(static_cast<QMenu*>(nullptr));
    delete submenu.data();
    delete action.data();
  }

  void SetCaption(const std::string& Value) override {
    caption = ToVisibleText(Value);
    // A separator carries no text: styles draw a separator's text beside its line.
    const bool separator = Value == "-";
    action->setSeparator(separator);
    action->setText(separator ? QString() : caption);
    if (submenu) submenu->setTitle(caption);
  }

  void SetChecked(bool Value) override {
    // Only a checked item is checkable, so that an unchecked one shows no empty check box.
    action->setCheckable(Value);
    action->setChecked(Value);
  }

  void SetEnabled(bool Value) override { action->setEnabled(Value); }

  void Add(ws::MenuItemPeer* Item) override {
    Container()->addAction(static_cast<MenuItemPeer*>(Item)->action);
  }

  void Remove(ws::MenuItemPeer* Item) override {
    if (QAction* a = static_cast<MenuItemPeer*>(Item)->action) Container()->removeAction(a);
  }

  QPointer<QAction> action;
  QPointer<QMenu> submenu;  // made when the first item is added
  QPointer<QMenuBar> bar;   // set on a main menu's Items: its items go on the bar
  QString caption;

 private:
  // Where this item's own items are shown.
  QWidget* Container() {
    if (bar) return bar;
    if (!submenu) {
      submenu = new QMenu;
      submenu->setTitle(caption);
      action->setMenu(submenu.data());
    }
    return submenu;
  }
};

class MainMenuPeer final : public ws::MainMenuPeer {
 public:
  explicit MainMenuPeer(TMainMenu* Menu) : bar(new QMenuBar) {
    bar->setNativeMenuBar(false);  // always in the window, above the client area
    static_cast<MenuItemPeer*>(ws::PeerOf(Menu->Items()))->bar = bar;
  }
  ~MainMenuPeer() override { delete bar.data(); }

  QPointer<QMenuBar> bar;
};

}  // namespace

std::unique_ptr<ws::MenuItemPeer> Peers::Make(TMenuItem* Item) {
  return std::make_unique<MenuItemPeer>(Item);
}
std::unique_ptr<ws::MainMenuPeer> Peers::Make(TMainMenu* Menu) {
  return std::make_unique<MainMenuPeer>(Menu);
}

QAction* ActionOf(const TMenuItem* Item) {
  auto* peer = static_cast<MenuItemPeer*>(ws::PeerOf(Item));
  return peer ? peer->action.data() : nullptr;
}

QMenuBar* BarOf(const TMainMenu* Menu) {
  auto* peer = static_cast<MainMenuPeer*>(ws::PeerOf(Menu));
  return peer ? peer->bar.data() : nullptr;
}

QMenuBar* BarOf(ws::MainMenuPeer* Menu) {
  return Menu ? static_cast<MainMenuPeer*>(Menu)->bar.data() : nullptr;
}

}  // namespace tk::qt
