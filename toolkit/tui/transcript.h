// The rows a memo shows of its lines in the terminal: the shared scrolling model
// (toolkit/core/row_view.h) over lines laid out as cells wrapped at the memo's width in columns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/core/row_view.h"
#include "toolkit/core/widgetset.h"
#include "toolkit/tui/cells.h"

namespace tk::tui {

// A line as cells, cut into rows at a width.
struct TCellLine {
  std::u32string Text;
  std::vector<TCluster> Clusters;
  std::vector<uint32_t> Rows;  // first cluster of each row
  std::size_t RowCount() const { return Rows.size(); }
};

class TTranscript {
 public:
  // The line at an index of the memo's lines (0 is the oldest it holds).
  using TLineAt = ws::MemoLineAt;
  using TLaidOut = TCellLine;
  using TRow = TRowView<TCellLine>::TRow;

  // The rows of the lines that Model counts (the memo's, which the core keeps).
  explicit TTranscript(TRowModel& Model) : FView(Model) {}

  // The rows to show, top to bottom, at most Height of them.
  std::vector<TRow> Rows(int Width, int Height, const TLineAt& Line) {
    return FView.Rows(Width, Height, LayOut(Line));
  }

  // Moves the view by Delta rows (up is negative); the newest line is followed again once the
  // view reaches it.
  void Scroll(int Delta, int Width, int Height, const TLineAt& Line) {
    FView.Scroll(Delta, Width, Height, LayOut(Line));
  }
  // Whether Row is the newest line's last row.
  bool IsLastRow(const TRow& Row) const { return FView.IsLastRow(Row); }

  // The rows that the first Count lines take at Width: for a memo small enough to lay out
  // whole (a box's text).
  static int RowsOf(const TLineAt& Line, std::size_t Count, int Width);

 private:
  static TRowView<TCellLine>::TLayOut LayOut(const TLineAt& Line);

  TRowView<TCellLine> FView;
};

}  // namespace tk::tui
