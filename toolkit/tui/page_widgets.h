// The page control and its tab sheets: a frame with the tabs in its top border, and the shown
// page's controls inside it.
#pragma once

#include <vector>

#include "toolkit/tui/widget.h"

namespace tk::tui {

class TPageControlWidget : public TPeer<ws::PageControlPeer> {
 public:
  using TPeer::TPeer;
  void InsertPage(int, ws::TabSheetPeer*, const std::string&, bool) override { Invalidate(); }
  void RemovePage(int) override { Invalidate(); }
  void SetPageCaption(int, const std::string&) override { Invalidate(); }
  void SetPageVisible(int, bool) override { Invalidate(); }
  void SetActivePage(int) override { Invalidate(); }

  void Draw(TCanvas& Canvas, const TCellRect& Cells, bool Focused) override;
  // With more than one tab to choose from, Tab stops at the tabs and Left and Right choose.
  bool TakesFocus() const override;
  bool Key(const TInput& In) override;
  void Click(int X, int Y) override;

 private:
  // The sheets whose tabs show, by page index.
  std::vector<int> ShownTabs() const;
  void Choose(int Index);

  struct TTab {
    int Index;
    int X, W;
  };
  std::vector<TTab> FTabs;  // as last drawn, on the top row
  int FTop = 0;
};

class TTabSheetWidget : public TPeer<ws::TabSheetPeer> {
 public:
  using TPeer::TPeer;
  void SetTabOrder(const std::vector<ws::ControlPeer*>&) override { Invalidate(); }
  // The page control draws the shown sheet's controls.
  void Draw(TCanvas&, const TCellRect&, bool) override {}
};

}  // namespace tk::tui
