// Drawing text, boxes and lines into an ncurses window, within a clipping rectangle.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "toolkit/tui/access_key.h"
#include "toolkit/tui/cells.h"
#include "toolkit/tui/curses.h"
#include "toolkit/tui/geometry.h"

namespace tk::tui {

class TCanvas {
 public:
  // Cursor, if given, receives the cell where the terminal's cursor should stand once
  // everything is drawn (an edit's caret).
  using TCursor = std::optional<std::pair<int, int>>;
  TCanvas(WINDOW* Window, TCellRect Clip, TCursor* Cursor = nullptr)
      : FWindow(Window), FClip(Clip), FCursor(Cursor) {}

  // The same window with a smaller clip: what a control may draw on.
  TCanvas Within(const TCellRect& Rect) const {
    return TCanvas(FWindow, FClip.Intersect(Rect), FCursor);
  }
  const TCellRect& Clip() const { return FClip; }

  // Draws the clusters of Text from First on at (X, Y), at most MaxCells wide; returns the
  // cells used. A wide character that would cross the edge is left out.
  int Text(int X, int Y, std::u32string_view Text, const std::vector<TCluster>& Clusters,
           std::size_t First, int MaxCells, attr_t Attr);
  int Text(int X, int Y, std::u32string_view Text, attr_t Attr, int MaxCells = 1 << 30);
  // Row R of Text as WrapRows broke it into Rows.
  int WrappedRow(int X, int Y, std::u32string_view Text, const std::vector<TCluster>& Clusters,
                 const std::vector<uint32_t>& Rows, std::size_t R, attr_t Attr);
  // A caption with its access key underlined.
  int Caption(int X, int Y, const TAccessCaption& Caption, attr_t Attr, int MaxCells = 1 << 30);
  void Fill(const TCellRect& Rect, attr_t Attr);
  // A frame on the edge of Rect.
  void Box(const TCellRect& Rect, attr_t Attr);
  // A box's title, centred in its top border between blanks.
  void Title(const TCellRect& Box, std::u32string_view Title, attr_t Attr);
  void HLine(int X, int Y, int W, attr_t Attr);
  // A line across a box at row Y, joined to its frame.
  void Separator(const TCellRect& Box, int Y, attr_t Attr);

  // Puts the terminal's cursor there, if that cell is in the clip.
  void PlaceCursor(int X, int Y);

 private:
  void Put(int X, int Y, const wchar_t* Chars, attr_t Attr);
  void PutLine(int X, int Y, const cchar_t* Char);

  WINDOW* FWindow;
  TCellRect FClip;
  TCursor* FCursor;  // shared by every canvas made Within this one
};

}  // namespace tk::tui
