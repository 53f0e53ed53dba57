// Designed pixels as terminal cells.
#pragma once

#include "toolkit/core/widgetset.h"

namespace tk::tui {

// A cell stands for 4.5 by 16 designed pixels: the forms were drawn for a proportional font
// whose captions run at about 4.5 pixels a character, so a caption that fits its designed box
// fits in the same cells, "[x] " before a check box's caption included. Columns are counted in
// half pixels to keep the arithmetic whole.
inline constexpr int kHalfPixelsPerColumn = 9;
inline constexpr int kPixelsPerRow = 16;

// Rounds to the nearest cell edge, so that controls that touch in the design touch here and
// the edges of a control never cross.
inline int NearestEdge(int Px, int PixelsPerCell) {
  const int twice = 2 * Px + PixelsPerCell, unit = 2 * PixelsPerCell;
  return twice >= 0 ? twice / unit : -((-twice + unit - 1) / unit);
}
inline int ColumnAt(int Px) {
  return NearestEdge(2 * Px, kHalfPixelsPerColumn);
}
inline int RowAt(int Px) {
  return NearestEdge(Px, kPixelsPerRow);
}
// The designed pixels that Columns cells stand for.
inline int PixelsOfColumns(int Columns) {
  return (Columns * kHalfPixelsPerColumn + 1) / 2;
}

struct TCellRect {
  int X = 0, Y = 0, W = 0, H = 0;
  int Right() const { return X + W; }
  int Bottom() const { return Y + H; }
  bool Contains(int Cx, int Cy) const {
    return Cx >= X && Cx < Right() && Cy >= Y && Cy < Bottom();
  }
  bool Empty() const { return W <= 0 || H <= 0; }
  TCellRect Inset(int By) const { return {X + By, Y + By, W - 2 * By, H - 2 * By}; }
  TCellRect Intersect(const TCellRect& O) const;
  bool operator==(const TCellRect&) const = default;
};

// The cells of a designed rectangle whose parent's client area begins at Origin.
TCellRect CellsOf(const ws::TRect& Px, int OriginX, int OriginY);

}  // namespace tk::tui
