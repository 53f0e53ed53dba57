/*
 * Shows an error as a screen layer. The constructor wraps the message once to its measured width.
 * Paint centres the frame, title, rows and OK button. Keys, or a click on the button, call
 * CloseAsked, which removes the layer and ends the nested loop that Run started.
 */
#include "toolkit/tui/error_box.h"

#include <algorithm>

#include "base/textcodec.h"
#include "toolkit/net/event_loop.h"
#include "toolkit/tui/wrap.h"

namespace tk::tui {

TErrorBox::TErrorBox(const std::string& Title, const std::string& Message)
    : FTitle(VisibleText(Title)), FText(VisibleText(Message)) {
  FClusters = Clusters(FText);
  // The text width is held between 10 and 56 cells: a 3-cell message still gets 10 cells, making
  // the box 14 wide.
  FWidth = std::clamp(CellWidth(FClusters), 10, kTextWidth);
  FRows = WrapRows(FText, FClusters, FWidth);
}

void TErrorBox::Run() {
  FLoop = net::CreateQtLoop(true);
  Screen().Raise(this);
  FLoop->Run();
  Screen().Remove(this);
}

std::pair<int, int> TErrorBox::Needs() const {
  // A blank column and the frame on either side; the text, a blank row and the button.
  return {FWidth + 4, static_cast<int>(FRows.size()) + 5};
}

void TErrorBox::Paint(TCanvas& Canvas, int Cols, int Rows, bool) {
  const auto [w, h] = Needs();
  const TCellRect box{(Cols - w) / 2, (Rows - h) / 2, w, h};
  Canvas.Fill(box, A_NORMAL);
  Canvas.Box(box, A_BOLD);
  Canvas.Title(box, FTitle, A_BOLD);
  for (std::size_t r = 0; r < FRows.size(); ++r)
    Canvas.WrappedRow(box.X + 2, box.Y + 1 + static_cast<int>(r), FText, FClusters, FRows, r,
                      A_NORMAL);
  const std::u32string ok = U"[ OK ]";
  // The button's cells are kept so that TakeMouse tests clicks against where it was last painted.
  FButton = {box.X + (w - 6) / 2, box.Bottom() - 2, 6, 1};
  Canvas.Text(FButton.X, FButton.Y, ok, A_REVERSE);
}

void TErrorBox::TakeKey(const TInput& In) {
  if (In.Shift & (ssAlt | ssCtrl)) return;
  if (In.Key == VK_RETURN || In.Key == VK_SPACE || In.Key == VK_ESCAPE) CloseAsked();
}

void TErrorBox::TakeMouse(const TInput& In) {
  if (In.Mouse == TInput::TMouse::Click && FButton.Contains(In.X, In.Y)) CloseAsked();
}

void TErrorBox::CloseAsked() {
  Screen().Remove(this);
  if (FLoop) FLoop->Quit();
}

}  // namespace tk::tui
