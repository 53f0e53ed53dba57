// What forms and tab sheets share: drawing the controls they hold, and the order of the focus.
#pragma once

#include <functional>
#include <vector>

#include "toolkit/tui/widget.h"

namespace tk::tui {

// Where a child goes on screen: its bounds as cells from the holder's client origin, or placed
// otherwise by the holder (a box that grows to show its text whole).
using TPlaceChild = std::function<TCellRect(const TControl* Child, const TCellRect& Cells)>;

// Draws the visible children of Holder, in the order they were placed (later ones on top), in
// the client area at Client; records where each went.
void DrawChildren(TCanvas& Canvas, const TWinControl* Holder, const TCellRect& Client,
                  const TWidget* Focused, const TPlaceChild& Place = nullptr);

// The controls that Tab goes through on Holder: the core's focus order (ws::FocusOrder) of
// those that take the focus here.
void CollectFocus(const TWinControl* Holder, std::vector<TWidget*>& Out);

// Takes a control off the record of where things were drawn, before drawing anew.
void ForgetDrawn(const TWinControl* Holder);

}  // namespace tk::tui
