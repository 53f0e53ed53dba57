// What forms and tab sheets share: drawing the controls they hold, and the order of the focus.
#pragma once

#include <functional>
#include <vector>

#include "toolkit/tui/widget.h"

namespace tk::tui {

// Where a child goes on screen: its designed bounds as cells from the holder's client origin,
// or placed otherwise by the holder (the main form stretches to the terminal).
using TPlaceChild = std::function<TCellRect(const TControl* Child, const TCellRect& Designed)>;

// Draws the visible children of Holder, in the order they were placed (later ones on top), in
// the client area at Client; records where each went.
void DrawChildren(TCanvas& Canvas, const TWinControl* Holder, const TCellRect& Client,
                  const TWidget* Focused, const TPlaceChild& Place = nullptr);

// The controls that Tab goes through on Holder, in their order, down into the shown page of a
// page control: those that take the focus, are visible and enabled.
void CollectFocus(const TWinControl* Holder, std::vector<TWidget*>& Out);

// Takes a control off the record of where things were drawn, before drawing anew.
void ForgetDrawn(const TWinControl* Holder);

}  // namespace tk::tui
