// The memo: the transcript of the chat window, the text of the About box.
#pragma once

#include "toolkit/tui/transcript.h"
#include "toolkit/tui/widget.h"

namespace tk::tui {

class TMemoWidget : public TPeer<ws::MemoPeer> {
 public:
  explicit TMemoWidget(TMemo* Memo);
  void LinesChanged() override { Invalidate(); }
  void SetScrollBars(TScrollStyle) override {}
  void SetWordWrap(bool) override { Invalidate(); }
  void SetBorderStyle(TBorderStyle) override {}
  void SetColor(TColor) override {}

  void Draw(TCanvas& Canvas, const TCellRect& Cells, bool Focused) override;
  // Tab stops at a memo that has a place in the focus order; the arrows, PageUp, PageDown,
  // Home and End scroll it.
  bool TakesFocus() const override { return Control->TabOrder() >= 0; }
  bool Key(const TInput& In) override;

  // The rows its whole text takes at Width columns.
  int RowsNeeded(int Width) const;

  // By rows (up is negative), or by pages of the memo's height less one row.
  void ScrollRows(int Delta);
  void ScrollPages(int Delta) override;

 private:
  TMemo* Memo() const { return static_cast<TMemo*>(Control); }
  TTranscript::TLineAt LineAt() const;
  int Width() const { return Drawn.W > 0 ? Drawn.W : 1; }
  int Height() const { return Drawn.H > 0 ? Drawn.H : 1; }

  TRowModel& FRows;  // the core's
  TTranscript FView;
};

}  // namespace tk::tui
