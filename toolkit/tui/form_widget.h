// A form on the terminal: the main form fills it (menu bar on top, its client area the
// terminal's size, so that its controls follow their anchors), every other form is a box
// centred over it with its title in the top border.
#pragma once

#include <vector>

#include "toolkit/tui/menu_bar.h"
#include "toolkit/tui/screen.h"
#include "toolkit/tui/widget.h"

namespace tk::tui {

class TMemoWidget;

class TFormWidget : public TPeer<ws::FormPeer>, public TLayer {
 public:
  explicit TFormWidget(TForm* Form) : TPeer(Form), FForm(Form) {}
  // Leaves the screen while it can still say which form it stands for, so that the screen
  // forgets that form as the active one (the layer's own destructor comes too late for that).
  ~TFormWidget() override { Screen().Remove(this); }

  // ws::FormPeer
  void SetTabOrder(const std::vector<ws::ControlPeer*>&) override { Invalidate(); }
  void SetCaption(const std::string&) override { Invalidate(); }
  void SetClientSize(int Width, int Height) override;
  void SetBorderStyle(TBorderStyle) override {}
  void SetColor(TColor) override {}
  void SetFont(const TFont&) override {}
  void SetMenu(ws::MainMenuPeer* Menu) override;
  void Show(TPosition Position, int Left, int Top) override;
  void SetActiveControl(ws::ControlPeer* Control) override;
  void Hide() override;
  void SetModal(bool) override {}
  ws::TRect ScreenBounds() const override;
  void Alert() override;

  // A form is drawn as a layer, never as a child.
  void Draw(TCanvas&, const TCellRect&, bool) override {}

  // TLayer
  std::pair<int, int> Needs() const override;
  void Fit(int Cols, int Rows) override;
  void Paint(TCanvas& Canvas, int Cols, int Rows, bool Top) override;
  void TakeKey(const TInput& In) override;
  void TakeMouse(const TInput& In) override;
  void CloseAsked() override;
  // Kept as given: while the form is being freed its object is no longer a TForm to cast to.
  TForm* Form() const override { return FForm; }
  bool IsMain() const override;

  // The control that has the focus on this form, if any can take it.
  TWidget* Focused();
  const TMenuBar& MenuBar() const { return FMenuBar; }

 private:
  std::vector<TWidget*> FocusChain() const;
  void Focus(TWidget* Widget, bool ByKey);
  void MoveFocus(int Step);
  // Alt+letter for a control on the form.
  bool AccessControl(char32_t Letter);
  // The memo that the wheel scrolls outside any memo: the largest.
  TMemoWidget* MainMemo() const;
  // The columns the main form can give up below its designed width: its widest control that
  // takes the width keeps kNarrowestGrower of them.
  int SpareColumns() const;
  // A box's memo without scroll bars shows its whole text: the box grows by the rows it lacks,
  // as far as the terminal goes, and what lies below the memo moves down.
  TCellRect PlaceInGrownBox(const TControl* Child, const TCellRect& Cells) const;
  // "F10 or Alt+M: menu", right on the menu bar's row.
  void DrawMenuHint(TCanvas& Canvas, int Cols);

  TWidget* FFocused = nullptr;
  TMenuBar FMenuBar;
  int FClientWidth = 0, FClientHeight = 0;  // designed, in pixels
  TCellRect FBox;                           // the whole form as last drawn
  TCellRect FClient;                        // its client area
  TForm* const FForm;
  // The main form names the keys that open its menu until the first key or click.
  bool FKeyed = false;
  int FExtraRows = 0;                // what the box grows by
  const TControl* FGrown = nullptr;  // the memo that takes them
};

}  // namespace tk::tui
