#include "toolkit/tui/line_edit.h"

#include <algorithm>

namespace tk::tui {

TLineEdit::TLineEdit() {
  // Past the string's own small buffer, which would stay unwiped inside it when it grows.
  FText.reserve(32);
}

void TLineEdit::SetText(std::u32string_view Value) {
  WipeAll(FText);
  FText.assign(Value);
  FCursor = FAnchor = FText.size();
  FScroll = 0;
  ++FChanges;
}

void TLineEdit::SelectAll() {
  FAnchor = 0;
  FCursor = FText.size();
}

void TLineEdit::EraseSelection() {
  const std::size_t begin = SelBegin();
  if (SelEnd() == begin) return;
  FText.erase(begin, SelEnd() - begin);
  WipeTail(FText);
  FCursor = FAnchor = begin;
  ++FChanges;
}

void TLineEdit::Insert(char32_t C) {
  EraseSelection();
  FText.insert(FText.begin() + static_cast<std::ptrdiff_t>(FCursor), C);
  FAnchor = ++FCursor;
  ++FChanges;
}

std::size_t TLineEdit::ClusterStart(const std::vector<TCluster>& Clusters,
                                    std::size_t Index) const {
  std::size_t start = 0;
  for (const TCluster& c : Clusters) {
    if (c.Begin > Index) break;
    start = c.Begin;
  }
  return start;
}

void TLineEdit::Backspace() {
  if (HasSelection()) return EraseSelection();
  if (FCursor == 0) return;
  // A whole cluster goes, marks with their base, as the user sees one character.
  const std::size_t begin = ClusterStart(Clusters(FText), FCursor - 1);
  FText.erase(begin, FCursor - begin);
  WipeTail(FText);
  FCursor = FAnchor = begin;
  ++FChanges;
}

void TLineEdit::Delete() {
  if (HasSelection()) return EraseSelection();
  if (FCursor >= FText.size()) return;
  Right();
  const std::size_t end = FCursor;
  Left();
  FText.erase(FCursor, end - FCursor);
  WipeTail(FText);
  FAnchor = FCursor;
  ++FChanges;
}

void TLineEdit::Home() {
  FCursor = FAnchor = 0;
}

void TLineEdit::End() {
  FCursor = FAnchor = FText.size();
}

void TLineEdit::Left() {
  if (HasSelection()) {
    FCursor = FAnchor = SelBegin();
    return;
  }
  if (FCursor > 0) FCursor = ClusterStart(Clusters(FText), FCursor - 1);
  FAnchor = FCursor;
}

void TLineEdit::Right() {
  if (HasSelection()) {
    FCursor = FAnchor = SelEnd();
    return;
  }
  for (const TCluster& c : Clusters(FText))
    if (c.Begin <= FCursor && FCursor < c.Begin + c.Length) {
      FCursor = c.Begin + c.Length;
      break;
    }
  FAnchor = FCursor;
}

TLineEdit::TView TLineEdit::View(int Width, int MarkWidth) {
  TView view;
  view.Clusters = Clusters(FText);
  if (MarkWidth > 0)
    for (TCluster& c : view.Clusters) c.Width = static_cast<uint8_t>(MarkWidth);
  const auto& clusters = view.Clusters;
  // The cluster that the cursor stands before; the end of the text is one past the last.
  std::size_t at = clusters.size();
  for (std::size_t k = 0; k < clusters.size(); ++k)
    if (clusters[k].Begin >= FCursor) {
      at = k;
      break;
    }
  FScroll = std::min(FScroll, at);
  // The cursor needs a cell of its own past the clusters before it.
  int cells = 0;
  for (std::size_t k = FScroll; k < at; ++k) cells += clusters[k].Width;
  while (FScroll < at && cells >= std::max(Width, 1)) cells -= clusters[FScroll++].Width;
  view.First = FScroll;
  view.CursorColumn = cells;
  return view;
}

}  // namespace tk::tui
