/*
 * Draws the two controls that only display into their cell rectangles: a bevel as a dimmed frame
 * or one horizontal line, and a status bar as a reverse-video bottom row with its panels laid left
 * to right. Both read their control's state only while drawing; their setters just invalidate.
 */
#include "toolkit/tui/bar_widgets.h"

#include "base/textcodec.h"
#include "toolkit/comctrls.h"
#include "toolkit/extctrls.h"

namespace tk::tui {

void TBevelWidget::Draw(TCanvas& Canvas, const TCellRect& Cells, bool) {
  // A line thinner than a row is left out: the rows around it part the areas well enough.
  if (Drawn.Empty() || static_cast<const TControl*>(Control)->Height() < kPixelsPerRow / 2) return;
  switch (static_cast<const TBevel*>(Control)->Shape()) {
    case bsBox:
      Canvas.Box(Cells, A_DIM);
      break;
    case bsTopLine:
      Canvas.HLine(Cells.X, Cells.Y, Cells.W, A_DIM);
      break;
    case bsBottomLine:
      Canvas.HLine(Cells.X, Cells.Bottom() - 1, Cells.W, A_DIM);
      break;
  }
}

void TStatusBarWidget::Draw(TCanvas& Canvas, const TCellRect& Cells, bool) {
  const auto* bar = static_cast<const TStatusBar*>(Control);
  const int y = Cells.Bottom() - 1;
  Canvas.Fill({Cells.X, y, Cells.W, 1}, A_REVERSE);
  int x = Cells.X;
  for (int i = 0; i < bar->PanelCount(); ++i) {
    const TStatusPanel* panel = bar->Panels(i);
    const bool last = i + 1 == bar->PanelCount();
    // Each panel keeps its designed width in columns, and the last stretches to the right edge;
    // the text starts one column in, leaving a blank before each panel.
    const int width = last ? Cells.Right() - x : ColumnAt(panel->Width());
    Canvas.Text(x + 1, y, VisibleText(panel->Text()), A_REVERSE, width - 1);
    x += width;
  }
}

}  // namespace tk::tui
