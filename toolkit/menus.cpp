#include "toolkit/menus.h"

#include "toolkit/guard.h"
#include "toolkit/menus_p.h"
#include "toolkit/sysutils.h"
#include "toolkit/textcodec_p.h"

QWidget* TMenuItem::Impl::Container() {
  if (bar) return bar;
  if (!submenu) {
    submenu = new QMenu;
    submenu->setTitle(tk::ToQString(caption));
    action->setMenu(submenu.data());
  }
  return submenu;
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), d(std::make_unique<Impl>()) {
  d->action = new QAction;
  QObject::connect(d->action, &QAction::triggered, d->action, [this] {
    // Qt toggles a checkable action by itself; here only the handler changes the mark.
    d->action->setCheckable(d->checked);
    d->action->setChecked(d->checked);
    if (OnClick) tk::Guarded([this] { OnClick(this); });
  });
}

TMenuItem::~TMenuItem() {
  for (TMenuItem* item : d->items) item->d->parent = nullptr;
  if (d->parent) std::erase(d->parent->d->items, this);
  if (d->action) d->action->setMenu(static_cast<QMenu*>(nullptr));
  delete d->submenu.data();
  delete d->action.data();
}

const std::string& TMenuItem::Caption() const {
  return d->caption;
}

void TMenuItem::SetCaption(const std::string& Value) {
  d->caption = Value;
  d->action->setSeparator(Value == "-");
  d->action->setText(tk::ToQString(Value));
  if (d->submenu) d->submenu->setTitle(tk::ToQString(Value));
}

bool TMenuItem::Checked() const {
  return d->checked;
}

void TMenuItem::SetChecked(bool Value) {
  d->checked = Value;
  // Only a checked item is checkable, so that an unchecked one shows no empty check box.
  d->action->setCheckable(Value);
  d->action->setChecked(Value);
}

bool TMenuItem::Enabled() const {
  return d->action->isEnabled();
}
void TMenuItem::SetEnabled(bool Value) {
  d->action->setEnabled(Value);
}

void TMenuItem::Add(TMenuItem* Item) {
  if (Item->d->parent) std::erase(Item->d->parent->d->items, Item);
  Item->d->parent = this;
  d->items.push_back(Item);
  d->Container()->addAction(Item->d->action);
}

int TMenuItem::Count() const {
  return static_cast<int>(d->items.size());
}

TMenuItem* TMenuItem::Items(int Index) const {
  if (Index < 0 || Index >= Count()) ThrowListIndexError(Index);
  return d->items[static_cast<size_t>(Index)];
}

TMenuItem* TMenuItem::Parent() const {
  return d->parent;
}

TMainMenu::TMainMenu(TComponent* AOwner)
    : TComponent(AOwner), d(std::make_unique<Impl>()), FItems(new TMenuItem(this)) {
  d->bar = new QMenuBar;
  d->bar->setNativeMenuBar(false);  // always in the window, above the client area
  tk::Private(FItems).bar = d->bar;
}

TMainMenu::~TMainMenu() {
  // A form that shows the bar notices it going.
  delete d->bar.data();
}
