/*
 * Walks the children of a form or tab sheet for three jobs: drawing them, listing the ones Tab
 * reaches, and clearing the record of where each was drawn. DrawChildren sets each drawn widget's
 * Drawn rectangle. ForgetDrawn resets Drawn over the whole tree beforehand, so a control skipped
 * this time keeps no old place.
 */
#include "toolkit/tui/holder.h"

#include <algorithm>

#include "toolkit/comctrls.h"
#include "toolkit/core/widgetset.h"

namespace tk::tui {

void DrawChildren(TCanvas& Canvas, const TWinControl* Holder, const TCellRect& Client,
                  const TWidget* Focused, const TPlaceChild& Place) {
  TCanvas inside = Canvas.Within(Client);
  for (int i = 0; i < Holder->ControlCount(); ++i) {
    const TControl* child = Holder->Controls(i);
    TWidget* widget = WidgetOf(child);
    // Children without a widget, hidden ones and tab sheets are passed over, and their Drawn stays
    // as it was.
    if (!widget || !child->Visible() || dynamic_cast<const TTabSheet*>(child)) continue;
    const ws::TRect px{child->Left(), child->Top(), child->Width(), child->Height()};
    TCellRect cells = CellsOf(px, Client.X, Client.Y);
    // The holder's Place may move or grow a child, as a box does for a memo that shows its whole
    // text.
    if (Place) cells = Place(child, cells);
    // A control that is given a place always shows at least one row and column.
    cells.W = std::max(cells.W, 1);
    cells.H = std::max(cells.H, 1);
    // Drawn keeps only the cells inside the client area, so a control lying wholly outside records
    // an empty rectangle.
    widget->Drawn = cells.Intersect(inside.Clip());
    TCanvas own = inside;
    widget->Draw(own, cells, widget == Focused);
  }
}

void CollectFocus(const TWinControl* Holder, std::vector<TWidget*>& Out) {
  for (const TControl* child : ws::FocusOrder(Holder))
    if (TWidget* widget = WidgetOf(child); widget && widget->TakesFocus()) Out.push_back(widget);
}

void ForgetDrawn(const TWinControl* Holder) {
  for (int i = 0; i < Holder->ControlCount(); ++i) {
    const TControl* child = Holder->Controls(i);
    if (TWidget* widget = WidgetOf(child)) widget->Drawn = {};
    // This recurses into nested holders, and also into every page of a page control.
    if (const auto* holder = dynamic_cast<const TWinControl*>(child)) ForgetDrawn(holder);
    if (const auto* pages = dynamic_cast<const TPageControl*>(child))
      for (int p = 0; p < pages->PageCount(); ++p) ForgetDrawn(pages->Pages(p));
  }
}

}  // namespace tk::tui
