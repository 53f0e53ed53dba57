/*
 * Intersects cell rectangles and turns designed pixel rectangles into cells. Each edge is rounded
 * on its own, so a control's size follows from its rounded edges.
 */
#include "toolkit/tui/geometry.h"

#include <algorithm>

namespace tk::tui {

TCellRect TCellRect::Intersect(const TCellRect& O) const {
  const int x = std::max(X, O.X), y = std::max(Y, O.Y);
  const int r = std::min(Right(), O.Right()), b = std::min(Bottom(), O.Bottom());
  return {x, y, std::max(0, r - x), std::max(0, b - y)};
}

TCellRect CellsOf(const ws::TRect& Px, int OriginX, int OriginY) {
  const int x = ColumnAt(Px.Left), y = RowAt(Px.Top);
  // For example, Left 0 and Width 9 give ColumnAt(9) = (36 + 9) / 18 = 2 columns.
  const int w = ColumnAt(Px.Left + Px.Width) - x;
  const int h = RowAt(Px.Top + Px.Height) - y;
  return {OriginX + x, OriginY + y, w, h};
}

}  // namespace tk::tui
