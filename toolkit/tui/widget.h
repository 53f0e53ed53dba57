// A control as the terminal draws it: the part of every peer that the screen works with.
#pragma once

#include <string>

#include "toolkit/core/widgetset.h"
#include "toolkit/tui/access_key.h"
#include "toolkit/tui/canvas.h"
#include "toolkit/tui/input.h"

namespace tk::tui {

class TFormWidget;

class TWidget {
 public:
  explicit TWidget(TControl* AControl);
  virtual ~TWidget();
  TWidget(const TWidget&) = delete;
  TWidget& operator=(const TWidget&) = delete;

  // The toolkit object: every property is read from it, the core keeps them.
  TControl* const Control;
  // Where it was drawn last, for the mouse; empty when it was not drawn.
  TCellRect Drawn;

  // Draws into Cells (the designed bounds as cells, on the screen).
  virtual void Draw(TCanvas& Canvas, const TCellRect& Cells, bool Focused) = 0;
  // Whether Tab stops here and keys come here (the core's Enabled and Visible aside).
  virtual bool TakesFocus() const { return false; }
  // A key while the control has the focus; true when it was used. A handler may have freed
  // the control by then (see Alive).
  virtual bool Key(const TInput& In) {
    (void)In;
    return false;
  }
  // Whether typed text goes into it (an edit).
  virtual bool TakesTyping() const { return false; }
  // The focus came by Tab (or as the form opened): an edit selects its text.
  virtual void Entered() {}
  // A click at the cell (X, Y) within Drawn, after the control took the focus if it takes it.
  virtual void Click(int X, int Y) { (void)X, (void)Y; }
  // The caption whose access key (Alt+letter) reaches the control, or nullptr.
  virtual const TAccessCaption* AccessCaption() const { return nullptr; }
  // The access key was pressed: a button is pressed, a check box toggled.
  virtual void Access() {}
};

// The widget of a control that has one in this backend, or nullptr.
TWidget* WidgetOf(const TControl* Control);
// Whether Widget still exists: handlers that the core runs may free controls.
bool Alive(const TWidget* Widget);

// Marks the screen for drawing when the event loop is next idle.
void Invalidate();

// The parts of ws::ControlPeer that every kind of control shares: whatever changes, the screen
// draws again; the state itself is read from the control.
template <class Peer>
class TPeer : public Peer, public TWidget {
 public:
  using TWidget::TWidget;
  void SetParent(ws::WinControlPeer*) override { Invalidate(); }
  void SetBounds(const ws::TRect&) override { Invalidate(); }
  void SetVisible(bool) override { Invalidate(); }
  void SetEnabled(bool) override { Invalidate(); }
  void SetAccessibleName(const std::string&) override {}
  void SetAccessibleDescription(const std::string&) override {}
};

// Whether the control and every holder up to its form are visible and enabled.
bool Reachable(const TControl* Control);

}  // namespace tk::tui
