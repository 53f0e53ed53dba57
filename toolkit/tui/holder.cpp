#include "toolkit/tui/holder.h"

#include <algorithm>

#include "toolkit/comctrls.h"

namespace tk::tui {

void DrawChildren(TCanvas& Canvas, const TWinControl* Holder, const TCellRect& Client,
                  const TWidget* Focused, const TPlaceChild& Place) {
  TCanvas inside = Canvas.Within(Client);
  for (int i = 0; i < Holder->ControlCount(); ++i) {
    const TControl* child = Holder->Controls(i);
    TWidget* widget = WidgetOf(child);
    if (!widget || !child->Visible() || dynamic_cast<const TTabSheet*>(child)) continue;
    const ws::TRect px{child->Left(), child->Top(), child->Width(), child->Height()};
    TCellRect cells = CellsOf(px, Client.X, Client.Y);
    if (Place) cells = Place(child, cells);
    // A control that is given a place always shows at least one row and column.
    cells.W = std::max(cells.W, 1);
    cells.H = std::max(cells.H, 1);
    widget->Drawn = cells.Intersect(inside.Clip());
    TCanvas own = inside;
    widget->Draw(own, cells, widget == Focused);
  }
}

void CollectFocus(const TWinControl* Holder, std::vector<TWidget*>& Out) {
  std::vector<const TControl*> ordered;
  for (int i = 0; i < Holder->ControlCount(); ++i) {
    const TControl* child = Holder->Controls(i);
    if (child->TabOrder() >= 0 && child->Visible() && child->Enabled()) ordered.push_back(child);
  }
  std::stable_sort(ordered.begin(), ordered.end(), [](const TControl* a, const TControl* b) {
    return a->TabOrder() < b->TabOrder();
  });
  for (const TControl* child : ordered) {
    if (TWidget* widget = WidgetOf(child); widget && widget->TakesFocus()) Out.push_back(widget);
    if (const auto* pages = dynamic_cast<const TPageControl*>(child))
      if (const TTabSheet* sheet = pages->ActivePage()) CollectFocus(sheet, Out);
  }
}

void ForgetDrawn(const TWinControl* Holder) {
  for (int i = 0; i < Holder->ControlCount(); ++i) {
    const TControl* child = Holder->Controls(i);
    if (TWidget* widget = WidgetOf(child)) widget->Drawn = {};
    if (const auto* holder = dynamic_cast<const TWinControl*>(child)) ForgetDrawn(holder);
    if (const auto* pages = dynamic_cast<const TPageControl*>(child))
      for (int p = 0; p < pages->PageCount(); ++p) ForgetDrawn(pages->Pages(p));
  }
}

}  // namespace tk::tui
