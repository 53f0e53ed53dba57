/*
 * A scrolling text view for a memo, with optional word wrap. The core's row model (FRows) holds
 * the scroll position and whether the view follows new lines. The TTranscript view (FView) built
 * on that model turns the memo's lines into visible rows at a given width. Keys and page scrolls
 * go through ScrollRows, which scrolls using the size as last drawn and then invalidates. Draw
 * lays out the rows for the current cell rectangle and marks the model as shown.
 */
#include "toolkit/tui/memo_widget.h"

#include <algorithm>

#include "toolkit/core/widgetset.h"
#include "toolkit/stdctrls.h"

namespace tk::tui {

TMemoWidget::TMemoWidget(TMemo* Memo) : TPeer(Memo), FRows(ws::RowsOf(Memo)), FView(FRows) {}

TTranscript::TLineAt TMemoWidget::LineAt() const {
  return ws::LinesOf(Memo());
}

int TMemoWidget::RowsNeeded(int Width) const {
  const auto count = FRows.Count();
  // Without word wrap each line takes exactly one row, whatever Width is.
  if (!Memo()->WordWrap()) return static_cast<int>(count);
  return TTranscript::RowsOf(LineAt(), count, std::max(Width, 1));
}

void TMemoWidget::ScrollRows(int Delta) {
  FView.Scroll(Delta, Width(), Height(), LineAt());
  Invalidate();
}

void TMemoWidget::ScrollPages(int Delta) {
  // A page is the height less one row, so one row stays in view across the jump: height 10 scrolls
  // 9 rows, and height 1 still scrolls 1.
  ScrollRows(Delta * (Height() > 1 ? Height() - 1 : 1));
}

bool TMemoWidget::Key(const TInput& In) {
  if (In.Shift & (ssAlt | ssCtrl)) return false;
  switch (In.Key) {
    case VK_UP:
      ScrollRows(-1);
      return true;
    case VK_DOWN:
      ScrollRows(1);
      return true;
    case VK_PRIOR:
      ScrollPages(-1);
      return true;
    case VK_NEXT:
      ScrollPages(1);
      return true;
    case VK_HOME:
      FRows.ToTop(), Invalidate();
      return true;
    case VK_END:
      FRows.ToEnd(), Invalidate();
      return true;
    default:
      return false;
  }
}

void TMemoWidget::Draw(TCanvas& Canvas, const TCellRect& Cells, bool Focused) {
  // The memo shows from its first drawing on.
  FRows.Shown();
  const attr_t look = Focused ? A_BOLD : A_NORMAL;
  // Without word wrap, a width of 1<<20 columns keeps every line on a single row.
  const int width = Memo()->WordWrap() ? Cells.W : 1 << 20;
  const auto rows = FView.Rows(width, Cells.H, LineAt());
  int y = Cells.Y;
  for (const TTranscript::TRow& row : rows)
    Canvas.WrappedRow(Cells.X, y++, row.Line->Text, row.Line->Clusters, row.Line->Rows, row.Row,
                      look);
  // Scrolled back: say so where the newest line would be (not when it shows already).
  if (!FRows.Following() && Cells.W > 8 && !rows.empty() && !FView.IsLastRow(rows.back())) {
    const std::u32string more = U" \u2193 more ";
    Canvas.Text(Cells.Right() - 8, Cells.Bottom() - 1, more, A_REVERSE);
  }
}

}  // namespace tk::tui
