#include "toolkit/core/widgetset.h"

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

}  // namespace tk::ws

namespace tk::core {

void InstallWidgetSet(std::unique_ptr<ws::WidgetSet> WidgetSet) {
  ws::InUse() = std::move(WidgetSet);
}

void Resized(TControl* Control, int Width, int Height) {
  TControl::Impl& c = tk::Private(Control);
  c.TakeBounds({c.bounds.Left, c.bounds.Top, Width, Height});
}

void Moved(TControl* Control, int Left, int Top) {
  TControl::Impl& c = tk::Private(Control);
  c.TakeBounds({Left, Top, c.bounds.Width, c.bounds.Height});
}

}  // namespace tk::core
