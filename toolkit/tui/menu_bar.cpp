/*
 * A menu bar driven by keyboard and mouse. Its titles are the main menu's top-level items, and at
 * most one title's submenu drops below the bar. FTitle and FItem hold which menu is open and which
 * of its items is highlighted. Draw records where the titles and the dropped box landed (FRow,
 * FTitleCells, FDropped), so Click tests hits against the last drawing. Choosing closes the menu
 * before the core runs the item.
 */
#include "toolkit/tui/menu_bar.h"

#include <algorithm>

#include "toolkit/core/widgetset.h"
#include "toolkit/tui/access_key.h"
#include "toolkit/tui/widget.h"

namespace tk::tui {

void TMenuBar::SetMenu(TMainMenu* Menu) {
  FMenu = Menu;
  Close();
}

int TMenuBar::TitleCount() const {
  return FMenu ? FMenu->Items()->Count() : 0;
}

TMenuItem* TMenuBar::Title(int Index) const {
  return FMenu->Items()->Items(Index);
}

// Separators (caption "-") and disabled items are never highlighted, and never chosen by letter or
// click.
bool TMenuBar::Selectable(const TMenuItem* Item) {
  return Item->Enabled() && Item->Caption() != "-";
}

void TMenuBar::Close() {
  // Redraws only when a menu was open; closing a bar that is already closed changes nothing
  // visible.
  if (FTitle >= 0) Invalidate();
  FTitle = FItem = -1;
}

void TMenuBar::OpenTitle(int Index) {
  FTitle = Index;
  FItem = -1;
  // Starting from -1, MoveItem(1) highlights the first selectable item; when there is none, FItem
  // stays -1.
  MoveItem(1);
  Invalidate();
}

void TMenuBar::OpenFirst() {
  if (TitleCount() > 0) OpenTitle(0);
}

void TMenuBar::MoveItem(int Step) {
  const TMenuItem* title = Title(FTitle);
  const int count = title->Count();
  int at = FItem;
  for (int k = 0; k < count; ++k) {
    // From -1 the search starts at the first item (down) or the last (up); otherwise it wraps.
    // With 5 items, 4 and Step 1 give 0, and 0 and Step -1 give (0-1+5)%5 = 4. It makes at most
    // count tries, so a menu with nothing selectable leaves FItem unchanged.
    at = at < 0 ? (Step > 0 ? 0 : count - 1) : (at + Step + count) % count;
    if (Selectable(title->Items(at))) {
      FItem = at;
      break;
    }
  }
  Invalidate();
}

void TMenuBar::Choose(TMenuItem* Item) {
  if (!Item || !Item->Enabled()) return;
  Close();
  core::MenuItemChosen(Item);
}

bool TMenuBar::AccessKey(char32_t Letter) {
  for (int i = 0; i < TitleCount(); ++i) {
    TMenuItem* title = Title(i);
    // The first enabled title whose caption marks Letter wins; later titles with the same letter
    // are never reached.
    if (!IsAccessKey(ParseCaption(title->Caption()), Letter) || !title->Enabled()) continue;
    if (title->Count() == 0)
      Choose(title);
    else
      OpenTitle(i);
    return true;
  }
  return false;
}

bool TMenuBar::Key(const TInput& In) {
  if (!IsOpen()) return false;
  TMenuItem* title = Title(FTitle);
  const int titles = TitleCount();
  // F10 closes only when pressed without modifiers.
  if (In.Key == VK_ESCAPE || (In.Key == VK_F10 && !In.Shift)) {
    Close();
    return true;
  }
  switch (In.Key) {
    case VK_LEFT:
      // Left and Right wrap around the titles: with 4 titles, Left from 0 opens (0+4-1)%4 = 3.
      OpenTitle((FTitle + titles - 1) % titles);
      return true;
    case VK_RIGHT:
      OpenTitle((FTitle + 1) % titles);
      return true;
    case VK_UP:
      if (title->Count() > 0) MoveItem(-1);
      return true;
    case VK_DOWN:
      if (title->Count() > 0) MoveItem(1);
      return true;
    case VK_RETURN:
    case VK_SPACE:
      // A title with no items is chosen itself. Otherwise the highlighted item is chosen, or null
      // when none is highlighted, which Choose ignores.
      Choose(title->Count() == 0 ? title : FItem >= 0 ? title->Items(FItem) : nullptr);
      return true;
    default:
      break;
  }
  // A key without a character uses its key code as the letter.
  const char32_t letter = In.Char ? In.Char : In.Key;
  if (letter) {
    for (int i = 0; i < title->Count(); ++i) {
      TMenuItem* item = title->Items(i);
      if (Selectable(item) && IsAccessKey(ParseCaption(item->Caption()), letter)) {
        Choose(item);
        return true;
      }
    }
    // An Alt+letter that matches no item in the open menu tries the bar's titles instead.
    if (In.Shift & ssAlt) AccessKey(letter);
  }
  // While a menu is open, every key counts as used, even one that matched nothing, so none reaches
  // the form beneath.
  return true;
}

void TMenuBar::Draw(TCanvas& Canvas, int Y, int Cols) {
  FRow = Y;
  FTitleCells.clear();
  FDropped = {};
  if (!FMenu) return;
  Canvas.Fill({0, Y, Cols, 1}, A_REVERSE);
  int x = 0;
  for (int i = 0; i < TitleCount(); ++i) {
    const TMenuItem* title = Title(i);
    const attr_t look = (i == FTitle ? A_NORMAL : A_REVERSE) | (title->Enabled() ? 0 : A_DIM);
    const int start = x;
    x += Canvas.Text(x, Y, U" ", look);
    x += Canvas.Caption(x, Y, ParseCaption(title->Caption()), look);
    x += Canvas.Text(x, Y, U" ", look);
    FTitleCells.push_back({start, x - start});
  }
  if (FTitle < 0) return;
  const TMenuItem* title = Title(FTitle);
  if (title->Count() == 0) return;
  int width = 0;
  for (int i = 0; i < title->Count(); ++i)
    width = std::max(width, CellWidth(Clusters(ParseCaption(title->Items(i)->Caption()).Text)));
  // A mark column, the caption, a blank on each side, and the frame.
  const int w = width + 6, h = title->Count() + 2;
  // The box starts under its title but is pulled left so it ends at Cols. For example, a title at
  // x 70 with w 20 and Cols 80 gives left 60; the next line clamps it at 0 when the box is wider
  // than the screen.
  const int left = std::min(FTitleCells[static_cast<std::size_t>(FTitle)].first, Cols - w);
  FDropped = {std::max(left, 0), Y + 1, w, h};
  Canvas.Fill(FDropped, A_NORMAL);
  Canvas.Box(FDropped, A_NORMAL);
  for (int i = 0; i < title->Count(); ++i) {
    const TMenuItem* item = title->Items(i);
    const int y = FDropped.Y + 1 + i;
    if (item->Caption() == "-") {
      Canvas.Separator(FDropped, y, A_NORMAL);
      continue;
    }
    const attr_t look = (i == FItem ? A_REVERSE : A_NORMAL) | (item->Enabled() ? 0 : A_DIM);
    Canvas.Fill({FDropped.X + 1, y, w - 2, 1}, look);
    Canvas.Text(FDropped.X + 2, y, item->Checked() ? U"*" : U" ", look);
    Canvas.Caption(FDropped.X + 4, y, ParseCaption(item->Caption()), look);
  }
}

bool TMenuBar::Click(int X, int Y) {
  if (!FMenu) return false;
  if (Y == FRow) {
    for (int i = 0; i < static_cast<int>(FTitleCells.size()); ++i) {
      const auto [x, w] = FTitleCells[static_cast<std::size_t>(i)];
      if (X < x || X >= x + w) continue;
      TMenuItem* title = Title(i);
      if (title->Count() == 0)
        Choose(title);
      else if (FTitle == i)
        Close();
      else
        OpenTitle(i);
      return true;
    }
    // A click on the bar row outside every title closes the menu.
    Close();
    return true;
  }
  if (!IsOpen()) return false;
  // Inset(1) leaves out the frame, and the first item sits one row below FDropped.Y, so the
  // click's row gives the item index directly.
  if (FDropped.Inset(1).Contains(X, Y)) {
    TMenuItem* item = Title(FTitle)->Items(Y - FDropped.Y - 1);
    if (Selectable(item)) Choose(item);
    return true;
  }
  // A click anywhere else closes the menu but is still reported as used.
  Close();
  return true;
}

}  // namespace tk::tui
