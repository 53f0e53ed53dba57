/*
 * Menu items keep their caption, check mark, enabled state, parent and children in the core, and
 * pass each change on to a peer from the widget set in use. Linking and unlinking keep both sides
 * in step: the core's lists and the peers. A main menu creates a root item that it owns; when
 * freed, it first makes each form showing it let go. A chosen item's OnClick runs through Guarded,
 * so a throw ends in an error box instead of reaching the event loop.
 */
#include "toolkit/menus.h"

#include <algorithm>

#include "base/sysutils.h"
#include "toolkit/core/forms.h"
#include "toolkit/core/menus.h"
#include "toolkit/guard.h"

namespace {

// Unlinks Item from Parent in the core's list and, when both have peers, between the peers; Item
// keeps its own children.
void TakeOff(TMenuItem* Parent, TMenuItem* Item) {
  TMenuItem::Impl& p = tk::Private(Parent);
  std::erase(p.items, Item);
  if (p.peer && tk::Private(Item).peer) p.peer->Remove(tk::Private(Item).peer.get());
  tk::Private(Item).parent = nullptr;
}

}  // namespace

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), d(std::make_unique<Impl>()) {
  d->peer = tk::ws::Require().CreateMenuItem(this);
  d->peer->SetCaption(d->caption);
  d->peer->SetChecked(d->checked);
  d->peer->SetEnabled(d->enabled);
}

// Children are unlinked newest first, then the item leaves its parent, so no list keeps a pointer
// to a freed item.
TMenuItem::~TMenuItem() {
  while (!d->items.empty()) TakeOff(this, d->items.back());
  if (d->parent) TakeOff(d->parent, this);
  d->peer.reset();
}

const std::string& TMenuItem::Caption() const {
  return d->caption;
}

void TMenuItem::SetCaption(const std::string& Value) {
  d->caption = Value;
  d->peer->SetCaption(Value);
}

bool TMenuItem::Checked() const {
  return d->checked;
}

void TMenuItem::SetChecked(bool Value) {
  d->checked = Value;
  d->peer->SetChecked(Value);
}

bool TMenuItem::Enabled() const {
  return d->enabled;
}

void TMenuItem::SetEnabled(bool Value) {
  d->enabled = Value;
  d->peer->SetEnabled(Value);
}

void TMenuItem::Add(TMenuItem* Item) {
  // An item has at most one parent: it leaves the old one before joining this one.
  if (Item->d->parent) TakeOff(Item->d->parent, Item);
  Item->d->parent = this;
  d->items.push_back(Item);
  d->peer->Add(Item->d->peer.get());
}

int TMenuItem::Count() const {
  return static_cast<int>(d->items.size());
}

TMenuItem* TMenuItem::Items(int Index) const {
  // Valid indexes run from 0 to Count() - 1; others throw.
  if (Index < 0 || Index >= Count()) ThrowListIndexError(Index);
  return d->items[static_cast<size_t>(Index)];
}

TMenuItem* TMenuItem::Parent() const {
  return d->parent;
}

TMainMenu::TMainMenu(TComponent* AOwner)
    : TComponent(AOwner), d(std::make_unique<Impl>()), FItems(new TMenuItem(this)) {
  d->peer = tk::ws::Require().CreateMainMenu(this);
}

TMainMenu::~TMainMenu() {
  // A form that shows the menu lets go of it first; its items go with the menu's components.
  for (TForm* form : std::vector<TForm*>(d->forms)) form->SetMenu(nullptr);
  DestroyComponents();
  d->peer.reset();
}

namespace tk::core {

void MenuItemChosen(TMenuItem* Item) {
  if (!Item->OnClick) return;
  // A copy, so that a handler that frees its item runs to its end.
  const TNotifyEvent handler = Item->OnClick;
  tk::Guarded([&] { handler(Item); });
}

}  // namespace tk::core
