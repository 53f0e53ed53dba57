/*
 * Lays out memo lines as wrapped cells: LayOut makes the per-line step the row view calls; RowsOf
 * sums its rows over the first Count lines.
 */
#include "toolkit/tui/transcript.h"

#include "base/textcodec.h"
#include "toolkit/tui/wrap.h"

namespace tk::tui {

TRowView<TCellLine>::TLayOut TTranscript::LayOut(const TLineAt& Line) {
  // Captures Line by reference, so Line must outlive the returned step.
  return [&Line](std::size_t Index, int Width, TCellLine& Into) {
    Into.Text = ShownLine(Line(Index));
    Into.Clusters = Clusters(Into.Text);
    Into.Rows = WrapRows(Into.Text, Into.Clusters, Width);
  };
}

int TTranscript::RowsOf(const TLineAt& Line, std::size_t Count, int Width) {
  const auto layOut = LayOut(Line);
  int rows = 0;
  TCellLine line;
  for (std::size_t i = 0; i < Count; ++i) {
    layOut(i, Width, line);
    rows += static_cast<int>(line.RowCount());
  }
  return rows;
}

}  // namespace tk::tui
