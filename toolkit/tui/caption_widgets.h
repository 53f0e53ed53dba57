// The controls that show a caption: label, push button, check box.
#pragma once

#include "toolkit/tui/widget.h"

namespace tk::tui {

// Shared by the three: the caption parsed once per change.
template <class Peer>
class TCaptioned : public TPeer<Peer> {
 public:
  using TPeer<Peer>::TPeer;
  void SetCaption(const std::string& Value) override {
    FCaption = ParseCaption(Value);
    Invalidate();
  }
  const TAccessCaption* AccessCaption() const override { return &FCaption; }

 protected:
  TAccessCaption FCaption;
};

class TLabelWidget : public TCaptioned<ws::LabelPeer> {
 public:
  using TCaptioned::TCaptioned;
  // A label is as large as its text: it tells the core so.
  void SetCaption(const std::string& Value) override;
  void Draw(TCanvas& Canvas, const TCellRect& Cells, bool Focused) override;
};

// "[ Caption ]"; Enter or Space while focused, a click or its access key press it.
class TButtonWidget : public TCaptioned<ws::ButtonPeer> {
 public:
  using TCaptioned::TCaptioned;
  void Draw(TCanvas& Canvas, const TCellRect& Cells, bool Focused) override;
  bool TakesFocus() const override { return true; }
  bool Key(const TInput& In) override;
  void Click(int, int) override { Access(); }
  void Access() override;
};

// "[x] Caption"; Space, a click or its access key toggle it.
class TCheckBoxWidget : public TCaptioned<ws::CheckBoxPeer> {
 public:
  using TCaptioned::TCaptioned;
  void SetChecked(bool) override { Invalidate(); }
  void Draw(TCanvas& Canvas, const TCellRect& Cells, bool Focused) override;
  bool TakesFocus() const override { return true; }
  bool Key(const TInput& In) override;
  void Click(int, int) override { Access(); }
  void Access() override;
};

// How a control looks: reverse video when it has the focus, dim when disabled.
attr_t Look(const TControl* Control, bool Focused);

}  // namespace tk::tui
