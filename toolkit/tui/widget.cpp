/*
 * Tracks living widgets, finds a control's widget through its peer, and tests a control's
 * reachability by walking its holders up to its form.
 */
#include "toolkit/tui/widget.h"

#include <unordered_set>

#include "toolkit/comctrls.h"
#include "toolkit/forms.h"

namespace tk::tui {
namespace {

// A function-local static, so the set exists before any widget is constructed.
std::unordered_set<const TWidget*>& Living() {
  static std::unordered_set<const TWidget*> living;
  return living;
}

}  // namespace

TWidget::TWidget(TControl* AControl) : Control(AControl) {
  Living().insert(this);
}

TWidget::~TWidget() {
  Living().erase(this);
  // Marks the screen for drawing, so the next draw no longer shows this widget.
  Invalidate();
}

bool Alive(const TWidget* Widget) {
  return Widget && Living().count(Widget) > 0;
}

TWidget* WidgetOf(const TControl* Control) {
  return Control ? dynamic_cast<TWidget*>(ws::PeerOf(Control)) : nullptr;
}

bool Reachable(const TControl* Control) {
  for (const TControl* c = Control; c; c = c->Parent()) {
    // A form is shown or not as a whole; its controls count.
    if (dynamic_cast<const TForm*>(c)) break;
    if (!c->Visible() || !c->Enabled()) return false;
    if (const auto* sheet = dynamic_cast<const TTabSheet*>(c)) {
      const TPageControl* pages = sheet->PageControl();
      if (!pages || pages->ActivePage() != sheet) return false;
      // The loop's step then moves on to the page control's parent, so the page control is checked
      // here.
      c = pages;
      if (!c->Visible() || !c->Enabled()) return false;
    }
  }
  return true;
}

}  // namespace tk::tui
