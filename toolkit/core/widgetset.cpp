/*
 * Keeps the widget set in use in a holder that lives for the whole process: InstallWidgetSet fills
 * or empties it, Current and Require read it, and PeerOf reaches each object's peer through its
 * private state. Builds a form's focus order by walking the tab lists, going down only into the
 * active sheet of each page control, and steps through that order in a circle for Tab and for the
 * first focus. Turns PageUp and PageDown into a page scroll of the largest shown memo on the
 * focused control's form. Takes sizes and places that the platform decides into a control's
 * bounds.
 */
#include "toolkit/core/widgetset.h"

#include <algorithm>
#include <utility>

#include "base/sysutils.h"
#include "toolkit/core/application.h"
#include "toolkit/core/control.h"
#include "toolkit/core/menus.h"

namespace tk::ws {

namespace {
// Never freed by itself: Finalize ends it while the forms can still go first. A program that
// leaves without Finalize must not take the platform down under its live windows at exit.
std::unique_ptr<WidgetSet>& InUse() {
  static auto* widgetSet = new std::unique_ptr<WidgetSet>;
  return *widgetSet;
}
}  // namespace

WidgetSet* Current() {
  return InUse().get();
}

WidgetSet& Require() {
  if (!InUse()) throw Exception("Application->Initialize must come before the first control");
  return *InUse();
}

ControlPeer* PeerOf(const TControl* Control) {
  return Control ? tk::Private(Control).peer.get() : nullptr;
}

MenuItemPeer* PeerOf(const TMenuItem* Item) {
  return Item ? tk::Private(Item).peer.get() : nullptr;
}

MainMenuPeer* PeerOf(const TMainMenu* Menu) {
  return Menu ? tk::Private(Menu).peer.get() : nullptr;
}

namespace {

void CollectFocus(const TWinControl* Holder, std::vector<TControl*>& Out) {
  for (TControl* child : tk::Private(Holder).tabList) {
    // A hidden or disabled child is skipped together with everything on it.
    if (!child->Visible() || !child->Enabled()) continue;
    if (auto* pages = dynamic_cast<TPageControl*>(child)) {
      // A page control is a stop only with at least two shown tabs: three pages with one tab
      // hidden gives 2, so it is added. With one shown tab its sheet's controls still count.
      int shown = 0;
      for (int i = 0; i < pages->PageCount(); ++i) shown += pages->Pages(i)->TabVisible() ? 1 : 0;
      if (shown > 1) Out.push_back(child);
      // Controls on sheets that are not active never enter the order.
      if (const TTabSheet* sheet = pages->ActivePage()) CollectFocus(sheet, Out);
      continue;
    }
    Out.push_back(child);
  }
}

}  // namespace

std::vector<TControl*> FocusOrder(const TWinControl* Holder) {
  std::vector<TControl*> out;
  if (Holder) CollectFocus(Holder, out);
  return out;
}

TControl* NextInFocusOrder(const TForm* Form, const TControl* From, int Step) {
  const std::vector<TControl*> order = FocusOrder(Form);
  if (order.empty()) return nullptr;
  const auto n = static_cast<std::ptrdiff_t>(order.size());
  const auto at = std::find(order.begin(), order.end(), From);
  if (at == order.end()) return Step > 0 ? order.front() : order.back();
  // The second modulo keeps negative steps in range: n 4, From at 0, Step -1 gives -1 % 4 = -1,
  // then (-1 + 4) % 4 = 3, the last control.
  const std::ptrdiff_t to = ((at - order.begin() + Step) % n + n) % n;
  return order[static_cast<std::size_t>(to)];
}

TControl* FirstFocus(const TForm* Form) {
  const std::vector<TControl*> order = FocusOrder(Form);
  // ActiveControl is used only while it is in the order, so a hidden or disabled one falls back to
  // the first control.
  if (TControl* wanted = Form->ActiveControl())
    if (std::find(order.begin(), order.end(), wanted) != order.end()) return wanted;
  return order.empty() ? nullptr : order.front();
}

}  // namespace tk::ws

namespace tk::core {

namespace {

// The form a control is placed on, through its pages.
TForm* FormOf(TControl* Control) {
  // Walks up the parents, so a control on a tab sheet still finds the form above its page control.
  for (TControl* c = Control; c; c = c->Parent())
    if (auto* form = dynamic_cast<TForm*>(c)) return form;
  return nullptr;
}

// The largest memo that shows on Holder, down into the shown pages.
void LargestMemo(const TWinControl* Holder, TMemo*& Best) {
  for (int i = 0; i < Holder->ControlCount(); ++i) {
    TControl* child = Holder->Controls(i);
    if (!child->Visible()) continue;
    // Only a strictly larger area replaces Best, so a tie keeps the memo found first: 200×100
    // (20000) beats 300×50 (15000).
    if (auto* memo = dynamic_cast<TMemo*>(child);
        memo && (!Best || memo->Width() * memo->Height() > Best->Width() * Best->Height()))
      Best = memo;
    // Of a page control, only the active sheet is searched; any other holder is searched whole.
    if (auto* pages = dynamic_cast<TPageControl*>(child)) {
      if (const TTabSheet* sheet = pages->ActivePage()) LargestMemo(sheet, Best);
    } else if (auto* holder = dynamic_cast<TWinControl*>(child)) {
      LargestMemo(holder, Best);
    }
  }
}

}  // namespace

bool PageKey(TControl* From, TKey Key, TShiftState Shift) {
  // Any modifier held turns the key into an ordinary key.
  if ((Key != 33 && Key != 34) || Shift) return false;
  TForm* form = FormOf(From);
  TMemo* memo = nullptr;
  if (form) LargestMemo(form, memo);
  auto* peer = memo ? static_cast<ws::MemoPeer*>(ws::PeerOf(memo)) : nullptr;
  // With no memo, or a memo that has no peer yet, the key is left to others.
  if (!peer) return false;
  peer->ScrollPages(Key == 33 ? -1 : 1);
  return true;
}

void InstallWidgetSet(std::unique_ptr<ws::WidgetSet> WidgetSet) {
  ws::InUse() = std::move(WidgetSet);
}

void Resized(TControl* Control, int Width, int Height) {
  TControl::Impl& c = tk::Private(Control);
  // Left and Top stay; only the size comes from the platform.
  c.TakeBounds({c.bounds.Left, c.bounds.Top, Width, Height});
}

void Moved(TControl* Control, int Left, int Top) {
  TControl::Impl& c = tk::Private(Control);
  c.TakeBounds({Left, Top, c.bounds.Width, c.bounds.Height});
}

}  // namespace tk::core
