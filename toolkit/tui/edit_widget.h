// The single-line edit: a field that scrolls sideways, stars for a password.
#pragma once

#include "toolkit/tui/line_edit.h"
#include "toolkit/tui/widget.h"

namespace tk::tui {

class TEditWidget : public TPeer<ws::EditPeer> {
 public:
  using TPeer::TPeer;
  void SetText(const std::string& Bytes) override;
  void SetPasswordChar(char) override { Invalidate(); }

  void Draw(TCanvas& Canvas, const TCellRect& Cells, bool Focused) override;
  bool TakesFocus() const override { return true; }
  bool TakesTyping() const override { return true; }
  // Every key goes to the edit's OnKeyDown first, then edits the text.
  bool Key(const TInput& In) override;
  void Entered() override { FLine.SelectAll(), Invalidate(); }
  void Click(int X, int Y) override;

  const TLineEdit& Line() const { return FLine; }

 private:
  // Runs an editing step; tells the core when the text changed.
  template <class Step>
  void Edit(Step Do);

  TLineEdit FLine;
  TLineEdit::TView FView;  // as last drawn
};

}  // namespace tk::tui
