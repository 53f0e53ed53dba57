#include "toolkit/tui/caption_widgets.h"

#include "toolkit/stdctrls.h"
#include "toolkit/tui/geometry.h"

namespace tk::tui {

attr_t Look(const TControl* Control, bool Focused) {
  if (!Control->Enabled()) return A_DIM;
  return Focused ? A_REVERSE : A_NORMAL;
}

void TLabelWidget::SetCaption(const std::string& Value) {
  TCaptioned::SetCaption(Value);
  // One row of the designed font's height, as wide as the text's cells.
  const int cells = CellWidth(Clusters(FCaption.Text));
  core::Resized(Control, PixelsOfColumns(cells), 13);
}

void TLabelWidget::Draw(TCanvas& Canvas, const TCellRect& Cells, bool) {
  // As wide as its text, whatever width the design gave it.
  Canvas.Caption(Cells.X, Cells.Y, FCaption, Look(Control, false));
}

void TButtonWidget::Draw(TCanvas& Canvas, const TCellRect& Cells, bool Focused) {
  const attr_t look = Look(Control, Focused);
  const int text = CellWidth(Clusters(FCaption.Text));
  const int width = text + 4;
  // Centred in the designed box, on its middle row.
  const int x = Cells.X + (Cells.W - width) / 2;
  const int y = Cells.Y + (Cells.H - 1) / 2;
  Canvas.Text(x, y, U"[ ", look);
  Canvas.Caption(x + 2, y, FCaption, look);
  Canvas.Text(x + 2 + text, y, U" ]", look);
}

bool TButtonWidget::Key(const TInput& In) {
  if ((In.Key != VK_RETURN && In.Key != VK_SPACE) || In.Shift) return false;
  Access();
  return true;
}

void TButtonWidget::Access() {
  core::ButtonClicked(static_cast<TButton*>(Control));
}

void TCheckBoxWidget::Draw(TCanvas& Canvas, const TCellRect& Cells, bool Focused) {
  const attr_t look = Look(Control, Focused);
  const bool checked = static_cast<const TCheckBox*>(Control)->Checked();
  Canvas.Text(Cells.X, Cells.Y, checked ? U"[x] " : U"[ ] ", look);
  Canvas.Caption(Cells.X + 4, Cells.Y, FCaption, look);
}

bool TCheckBoxWidget::Key(const TInput& In) {
  if (In.Key != VK_SPACE || In.Shift) return false;
  Access();
  return true;
}

void TCheckBoxWidget::Access() {
  auto* box = static_cast<TCheckBox*>(Control);
  core::CheckBoxToggled(box, !box->Checked());
  // The core only takes note of what the user did; the box's new state is ours to draw.
  Invalidate();
}

}  // namespace tk::tui
