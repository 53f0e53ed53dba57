#include "toolkit/tui/edit_widget.h"

#include "base/sysutils.h"
#include "base/textcodec.h"
#include "toolkit/stdctrls.h"
#include "toolkit/tui/caption_widgets.h"

namespace tk::tui {

void TEditWidget::SetText(const std::string& Bytes) {
  std::u32string text = DecodeBytes(Bytes);
  FLine.SetText(text);
  SecureClear(text);
  Invalidate();
}

// The text may be a password: the one UTF-8 copy that the core takes is wiped here.
template <class Step>
void TEditWidget::Edit(Step Do) {
  const uint64_t before = FLine.Changes();
  Do();
  Invalidate();
  if (FLine.Changes() == before) return;
  std::string typed = EncodeUtf8(FLine.Text());
  core::EditTextEdited(static_cast<TEdit*>(Control), typed);
  SecureClear(typed);
}

bool TEditWidget::Key(const TInput& In) {
  auto* edit = static_cast<TEdit*>(Control);
  if (core::EditKeyDown(edit, In.Key, In.Shift)) return true;
  if (In.Shift & (ssAlt | ssCtrl)) return false;
  switch (In.Key) {
    case VK_BACK:
      Edit([&] { FLine.Backspace(); });
      return true;
    case VK_DELETE:
      Edit([&] { FLine.Delete(); });
      return true;
    case VK_HOME:
      Edit([&] { FLine.Home(); });
      return true;
    case VK_END:
      Edit([&] { FLine.End(); });
      return true;
    case VK_LEFT:
      Edit([&] { FLine.Left(); });
      return true;
    case VK_RIGHT:
      Edit([&] { FLine.Right(); });
      return true;
    default:
      break;
  }
  if (In.Char >= 0x20 && In.Char != 0x7F) {
    Edit([&] { FLine.Insert(In.Char); });
    return true;
  }
  return false;
}

void TEditWidget::Click(int X, int) {
  // The cursor goes before the cluster clicked, or to the end past the text.
  std::size_t at = FView.First;
  for (int column = Drawn.X; at < FView.Clusters.size(); ++at) {
    column += FView.Clusters[at].Width;
    if (column > X) break;
  }
  FLine.Home();
  for (std::size_t k = 0; k < at; ++k) FLine.Right();
  Invalidate();
}

void TEditWidget::Draw(TCanvas& Canvas, const TCellRect& Cells, bool Focused) {
  const auto* edit = static_cast<const TEdit*>(Control);
  const int width = Cells.W;
  const int y = Cells.Y + (Cells.H - 1) / 2;
  // An enabled field shows its extent underlined, the focused one bold as well (and the
  // cursor in it); a disabled one dim, with no line. Reverse video is the selection's alone, so
  // that it reads as selected on light and dark terminals, and the input line never merges
  // with a status bar below it.
  const attr_t field = !edit->Enabled() ? A_DIM : Focused ? A_UNDERLINE | A_BOLD : A_UNDERLINE;
  Canvas.Fill({Cells.X, y, width, 1}, field);
  const char32_t star = static_cast<unsigned char>(edit->PasswordChar());
  // One star for every character the user sees; the cursor and clicks go by the stars.
  std::u32string shown;
  std::vector<TCluster> clusters;
  if (star) {
    const std::u32string mark(1, star);
    FView = FLine.View(width, CellWidth(Clusters(mark)));
    shown.assign(FView.Clusters.size(), star);
    clusters = Clusters(shown);
  } else {
    FView = FLine.View(width);
    shown = FLine.Text();
    clusters = FView.Clusters;
  }
  const std::size_t selBegin = FLine.SelBegin(), selEnd = FLine.SelEnd();
  int x = Cells.X;
  for (std::size_t k = FView.First; k < clusters.size() && x < Cells.Right(); ++k) {
    const TCluster& real = FView.Clusters[k];
    const bool selected =
        Focused && FLine.HasSelection() && real.Begin >= selBegin && real.Begin < selEnd;
    const attr_t look = selected ? A_REVERSE : field;
    const int w = Canvas.Text(x, y, shown, clusters, k, clusters[k].Width, look);
    if (w == 0) break;
    x += w;
  }
  if (Focused && edit->Enabled()) Canvas.PlaceCursor(Cells.X + FView.CursorColumn, y);
}

}  // namespace tk::tui
