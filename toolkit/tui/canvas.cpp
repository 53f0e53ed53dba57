/*
 * Writes terminal cells into an ncurses window through a clipping rectangle. Text goes cluster by
 * cluster through Put, so combining marks share a cell, and line drawing goes through PutLine,
 * which drops cells outside the clip. Canvases made with Within share one cursor slot, so the last
 * PlaceCursor inside a clip during a paint wins. Text, WrappedRow and Caption count in cells and
 * return the cells they took.
 */
#include "toolkit/tui/canvas.h"

#include <algorithm>

namespace tk::tui {

void TCanvas::Put(int X, int Y, const wchar_t* Chars, attr_t Attr) {
  cchar_t cell;
  setcchar(&cell, Chars, Attr, 0, nullptr);
  mvwadd_wch(FWindow, Y, X, &cell);
}

int TCanvas::Text(int X, int Y, std::u32string_view Text, const std::vector<TCluster>& Clusters,
                  std::size_t First, int MaxCells, attr_t Attr) {
  if (Y < FClip.Y || Y >= FClip.Bottom()) return 0;
  int used = 0;
  for (std::size_t k = First; k < Clusters.size(); ++k) {
    const TCluster& c = Clusters[k];
    if (used + c.Width > MaxCells) break;
    const int x = X + used;
    used += c.Width;
    // Used grows before this test, so skipped clusters still count: with X=0, the clip from column
    // 2 and widths 1, 2, 1, the first two are skipped, the third lands at column 3, and 4 is
    // returned.
    if (x < FClip.X) continue;
    if (x + c.Width > FClip.Right()) {
      // Half a wide character cannot be drawn: a blank takes the cell that is left.
      if (x < FClip.Right()) Put(x, Y, L" ", Attr);
      break;
    }
    // Leaves one of the cell's CCHARW_MAX places for the terminating null that setcchar reads.
    const std::wstring chars = ClusterText(Text, c, CCHARW_MAX - 1);
    Put(x, Y, chars.c_str(), Attr);
  }
  return used;
}

int TCanvas::Text(int X, int Y, std::u32string_view S, attr_t Attr, int MaxCells) {
  return Text(X, Y, S, Clusters(S), 0, MaxCells, Attr);
}

int TCanvas::WrappedRow(int X, int Y, std::u32string_view S, const std::vector<TCluster>& Clusters,
                        const std::vector<uint32_t>& Rows, std::size_t R, attr_t Attr) {
  // A row runs from its first cluster to the next row's first, or to the end for the last row;
  // summing its widths makes Text draw exactly that row.
  const std::size_t end = R + 1 < Rows.size() ? Rows[R + 1] : Clusters.size();
  int cells = 0;
  for (std::size_t k = Rows[R]; k < end; ++k) cells += Clusters[k].Width;
  return Text(X, Y, S, Clusters, Rows[R], cells, Attr);
}

int TCanvas::Caption(int X, int Y, const TAccessCaption& C, attr_t Attr, int MaxCells) {
  const std::vector<TCluster> clusters = Clusters(C.Text);
  int used = 0;
  for (std::size_t k = 0; k < clusters.size(); ++k) {
    // Drawn one cluster at a time so that only the cluster holding the marked character is
    // underlined; a Marked of npos matches none.
    const bool marked =
        C.Marked >= clusters[k].Begin && C.Marked < clusters[k].Begin + clusters[k].Length;
    const int w = Text(X + used, Y, C.Text, clusters, k, clusters[k].Width,
                       marked ? Attr | A_UNDERLINE : Attr);
    if (w == 0 || used + w > MaxCells) break;
    used += w;
  }
  return used;
}

void TCanvas::Fill(const TCellRect& Rect, attr_t Attr) {
  const TCellRect r = Rect.Intersect(FClip);
  if (r.W <= 0) return;
  // One blank made once and laid a row at a time: a form's background is most of a screen.
  cchar_t blank;
  setcchar(&blank, L" ", Attr, 0, nullptr);
  for (int y = r.Y; y < r.Bottom(); ++y) mvwhline_set(FWindow, y, r.X, &blank, r.W);
}

void TCanvas::PutLine(int X, int Y, const cchar_t* Char) {
  if (!FClip.Contains(X, Y)) return;
  mvwadd_wch(FWindow, Y, X, Char);
}

void TCanvas::Box(const TCellRect& Rect, attr_t Attr) {
  // The corners need two cells each way; a smaller rectangle draws nothing.
  if (Rect.W < 2 || Rect.H < 2) return;
  const int r = Rect.Right() - 1, b = Rect.Bottom() - 1;
  // The WACS_ characters fall back to ASCII on a terminal without line drawing.
  auto with = [Attr](const cchar_t* c) {
    cchar_t out = *c;
    // A copy takes the attribute, so the library's line characters stay unchanged.
    out.attr |= Attr;
    return out;
  };
  const cchar_t h = with(WACS_HLINE), v = with(WACS_VLINE);
  const cchar_t ul = with(WACS_ULCORNER), ur = with(WACS_URCORNER);
  const cchar_t ll = with(WACS_LLCORNER), lr = with(WACS_LRCORNER);
  for (int x = Rect.X + 1; x < r; ++x) PutLine(x, Rect.Y, &h), PutLine(x, b, &h);
  for (int y = Rect.Y + 1; y < b; ++y) PutLine(Rect.X, y, &v), PutLine(r, y, &v);
  PutLine(Rect.X, Rect.Y, &ul);
  PutLine(r, Rect.Y, &ur);
  PutLine(Rect.X, b, &ll);
  PutLine(r, b, &lr);
}

void TCanvas::Title(const TCellRect& Box, std::u32string_view Title, attr_t Attr) {
  // The title is cut to leave two frame cells and two blanks: with a box width of 20 and a 7-cell
  // title, x = X + (20-7-2)/2 = X+5, the title is at X+6 to X+12, and the blanks are at X+5 and
  // X+13.
  const int width = std::min(CellWidth(Clusters(Title)), Box.W - 4);
  const int x = Box.X + (Box.W - width - 2) / 2;
  Text(x, Box.Y, U" ", Attr);
  Text(x + 1, Box.Y, Title, Attr, width);
  Text(x + 1 + width, Box.Y, U" ", Attr);
}

void TCanvas::HLine(int X, int Y, int W, attr_t Attr) {
  cchar_t h = *WACS_HLINE;
  h.attr |= Attr;
  for (int x = X; x < X + W; ++x) PutLine(x, Y, &h);
}

void TCanvas::Separator(const TCellRect& Box, int Y, attr_t Attr) {
  HLine(Box.X + 1, Y, Box.W - 2, Attr);
  cchar_t left = *WACS_LTEE, right = *WACS_RTEE;
  left.attr |= Attr;
  right.attr |= Attr;
  PutLine(Box.X, Y, &left);
  PutLine(Box.Right() - 1, Y, &right);
}

void TCanvas::PlaceCursor(int X, int Y) {
  if (FCursor && FClip.Contains(X, Y)) *FCursor = std::make_pair(X, Y);
}

}  // namespace tk::tui
