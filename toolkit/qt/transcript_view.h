// A read-only view of a memo's lines on Qt: the shared scrolling model (toolkit/core/row_view.h)
// over lines laid out by QTextLayout at the viewport's width. The memo keeps the lines and the
// core counts them (toolkit/core/row_model.h); the view lays out only the lines it shows, so that
// a flood costs each line the same however many lines the memo holds.
#pragma once

#include <QAbstractScrollArea>
#include <QTextLayout>
#include <QTextOption>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/core/row_view.h"
#include "toolkit/core/widgetset.h"

namespace tk::qt {

// A line laid out at a width; its rows are the layout's lines, one line height apart.
struct TTextLine {
  std::unique_ptr<QTextLayout> Layout;
  std::size_t RowCount() const { return static_cast<std::size_t>(Layout->lineCount()); }
};

class TranscriptView : public QAbstractScrollArea {
 public:
  // The line at an index of the memo's lines (0 is the oldest it holds), as added.
  using TLineAt = ws::MemoLineAt;
  // The lines that Rows counts (the memo's row model, which the core keeps).
  TranscriptView(TLineAt LineAt, TRowModel& Rows);

  // Lines were added, dropped or cleared: one repaint, however many changes come before it.
  void LinesChanged();
  void SetWordWrap(bool Value);
  // By pages of the rows in view less one, as PageUp and PageDown (up is negative).
  void ScrollPages(int Delta);

  // Where a line is and what part of it is meant: a line by its number since the first line ever
  // added, a place in its shown text (in UTF-16 units, as QString counts).
  struct TPos {
    uint64_t Line = 0;
    int Column = 0;
    friend bool operator<(const TPos& A, const TPos& B) {
      return A.Line < B.Line || (A.Line == B.Line && A.Column < B.Column);
    }
  };
  std::size_t Count() const { return FModel.Count(); }
  // The text shown for a line held (0 is the oldest).
  QString ShownText(std::size_t Index) const;
  // The selected text, lines joined by '\n'; empty when nothing is selected.
  QString SelectedText() const;
  void SelectAll();
  void CopySelection() const;
  // The text of each row in view, top to bottom; and the rectangle that text covers in the
  // viewport.
  QStringList ShownRows();
  // The lines in view, whole, joined by '\n': what a screen reader is given to read.
  QString TextInView();
  QRect ShownTextRect();
  // Brings the bar up to date at once, not at the next turn of the event loop.
  void UpdateBar();

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void scrollContentsBy(int, int) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  using TRows = TRowView<TTextLine>;
  TRows::TLayOut LayOut() const;
  int TextWidth() const;
  int RowHeight() const;
  int RowsInView() const;
  std::vector<TRows::TRow> RowsShown();
  // Asks for one repaint and one update of the bar, however many changes come before them.
  void Changed();
  void ScrollRows(int Delta);
  void OnBarMoved(int Value);
  TPos PosAt(QPoint Point);
  // The selection, start before end, with the lines dropped out of it cut off.
  bool Selection(TPos& Start, TPos& End) const;
  void Relayout();

  TLineAt FLineAt;
  TRowModel& FModel;  // the core's
  TRows FRows;
  QTextOption::WrapMode FWrap = QTextOption::WrapAtWordBoundaryOrAnywhere;
  bool FBarPending = false;
  bool FSettingBar = false;
  int FWheelRest = 0;  // wheel turn short of one notch
  bool FSelecting = false;
  bool FHasSelection = false;
  TPos FAnchor, FCursor;
};

}  // namespace tk::qt
