// The controls that only show: the bevel's line or box, and the status bar.
#pragma once

#include "toolkit/tui/widget.h"

namespace tk::tui {

class TBevelWidget : public TPeer<ws::BevelPeer> {
 public:
  using TPeer::TPeer;
  void SetShape(TBevelShape) override { Invalidate(); }
  void Draw(TCanvas& Canvas, const TCellRect& Cells, bool Focused) override;
};

// One row in reverse video, its panels side by side.
class TStatusBarWidget : public TPeer<ws::StatusBarPeer> {
 public:
  using TPeer::TPeer;
  void SetPanelCount(int) override { Invalidate(); }
  void SetPanel(int, const std::string&, int) override { Invalidate(); }
  void Draw(TCanvas& Canvas, const TCellRect& Cells, bool Focused) override;
};

}  // namespace tk::tui
