/*
 * Draws a page control as a box whose top border holds a tab for each page whose tab is visible,
 * with the active page's controls inside. Draw records each tab's page index and extent (FTabs)
 * and the border row (FTop), so Click tests hits against the last drawing. Switching pages by key
 * or click goes through Choose, which tells the core and redraws.
 */
#include "toolkit/tui/page_widgets.h"

#include <algorithm>

#include "toolkit/comctrls.h"
#include "toolkit/tui/holder.h"
#include "toolkit/tui/screen.h"

namespace tk::tui {

std::vector<int> TPageControlWidget::ShownTabs() const {
  const auto* pages = static_cast<const TPageControl*>(Control);
  std::vector<int> out;
  for (int i = 0; i < pages->PageCount(); ++i)
    if (pages->Pages(i)->TabVisible()) out.push_back(i);
  return out;
}

bool TPageControlWidget::TakesFocus() const {
  return ShownTabs().size() > 1;
}

void TPageControlWidget::Draw(TCanvas& Canvas, const TCellRect& Cells, bool Focused) {
  const auto* pages = static_cast<const TPageControl*>(Control);
  Canvas.Box(Cells, A_NORMAL);
  FTabs.clear();
  FTop = Cells.Y;
  int x = Cells.X + 1;
  const TTabSheet* active = pages->ActivePage();
  for (int index : ShownTabs()) {
    const TTabSheet* sheet = pages->Pages(index);
    const TAccessCaption caption = ParseCaption(sheet->Caption());
    // The active tab is reversed while the control has the focus, and bold otherwise.
    const attr_t look = sheet != active ? A_NORMAL : Focused ? A_REVERSE : A_BOLD;
    const int start = x;
    x += Canvas.Text(x, Cells.Y, U" ", look);
    x += Canvas.Caption(x, Cells.Y, caption, look);
    x += Canvas.Text(x, Cells.Y, U" ", look);
    FTabs.push_back({index, start, x - start});
    // One blank cell separates neighbouring tabs.
    ++x;
  }
  if (active) DrawChildren(Canvas, active, Cells.Inset(1), Screen().FocusedWidget());
}

void TPageControlWidget::Choose(int Index) {
  core::PageChosen(static_cast<TPageControl*>(Control), Index);
  // As with a check box, the core only takes note: the page that comes forward is ours to draw.
  Invalidate();
}

bool TPageControlWidget::Key(const TInput& In) {
  if ((In.Key != VK_LEFT && In.Key != VK_RIGHT) || In.Shift) return false;
  const auto* pages = static_cast<const TPageControl*>(Control);
  const std::vector<int> tabs = ShownTabs();
  const int active = pages->ActivePage() ? pages->ActivePage()->PageIndex() : -1;
  auto at = std::find(tabs.begin(), tabs.end(), active);
  if (tabs.empty()) return false;
  // An active page whose tab is hidden, or no active page at all, counts as position 0, so Right
  // then picks the second shown tab.
  std::ptrdiff_t k = at == tabs.end() ? 0 : at - tabs.begin();
  const auto n = static_cast<std::ptrdiff_t>(tabs.size());
  // Stepping wraps: with 3 shown tabs, Left from position 0 gives (0+2)%3 = 2.
  k = (k + (In.Key == VK_RIGHT ? 1 : n - 1)) % n;
  Choose(tabs[static_cast<std::size_t>(k)]);
  return true;
}

void TPageControlWidget::Click(int X, int Y) {
  if (Y != FTop) return;
  for (const TTab& tab : FTabs)
    if (X >= tab.X && X < tab.X + tab.W) return Choose(tab.Index);
}

}  // namespace tk::tui
