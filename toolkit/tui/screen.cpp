/*
 * Keeps the stack of shown layers, the last one on top, sends input to the top layer, and redraws
 * every layer from the bottom up. Invalidate calls OnDirty only when the screen goes from clean to
 * dirty, so many changes between drawings ask for a single redraw. Draw checks the terminal
 * against the largest size any layer needs. It then lets the layers fit themselves and paints
 * them, or shows a wrapped message when the terminal is too small. SyncActive and Remove keep
 * FActive in step with the top form.
 */
#include "toolkit/tui/screen.h"

#include <algorithm>

#include "toolkit/core/widgetset.h"
#include "toolkit/tui/widget.h"
#include "toolkit/tui/wrap.h"

namespace tk::tui {

TScreen& Screen() {
  static TScreen screen;
  return screen;
}

void Invalidate() {
  Screen().Invalidate();
}

TLayer::~TLayer() {
  // Destroying a layer takes it off the stack.
  Screen().Remove(this);
}

void TScreen::Raise(TLayer* Layer) {
  // Removing first makes raising a layer that already shows move it to the top instead of adding
  // it twice.
  Remove(Layer);
  FLayers.push_back(Layer);
  Invalidate();
}

void TScreen::Remove(TLayer* Layer) {
  const auto at = std::find(FLayers.begin(), FLayers.end(), Layer);
  if (at == FLayers.end()) return;
  // FActive is cleared without telling the core, so the next SyncActive reports only the
  // activation of the new top form.
  if (FActive && Layer->Form() == FActive) FActive = nullptr;
  FLayers.erase(at);
  Invalidate();
}

std::pair<int, int> TScreen::Needed() const {
  std::pair<int, int> need{0, 0};
  for (const TLayer* layer : FLayers) {
    const auto [cols, rows] = layer->Needs();
    // Each dimension is the maximum taken separately: needs of 80x10 and 40x24 give 80x24.
    need = {std::max(need.first, cols), std::max(need.second, rows)};
  }
  return need;
}

std::string TooSmallText(int Cols, int Rows, int NeedCols, int NeedRows) {
  return "Terminal too small: " + std::to_string(Cols) + "x" + std::to_string(Rows) +
         "; Nuvak needs at least " + std::to_string(NeedCols) + "x" + std::to_string(NeedRows) +
         ".";
}

void TScreen::Draw(WINDOW* Window) {
  getmaxyx(Window, FRows, FCols);
  const auto [needCols, needRows] = Needed();
  const bool fits = FCols >= needCols && FRows >= needRows;
  // Layers that change their controls' bounds to fit mark the screen: that is this drawing.
  if (fits)
    for (TLayer* layer : std::vector<TLayer*>(FLayers)) layer->Fit(FCols, FRows);
  FDirty = false;
  werase(Window);
  FCursor.reset();
  TCanvas canvas(Window, {0, 0, FCols, FRows}, &FCursor);
  if (!fits) {
    // One message, over as many rows as a narrow terminal takes.
    const std::string said = TooSmallText(FCols, FRows, needCols, needRows);
    // The message is built only from ASCII text and digits, so widening each byte to a code point
    // is enough.
    const std::u32string text(said.begin(), said.end());
    const std::vector<TCluster> clusters = Clusters(text);
    const std::vector<uint32_t> rows = WrapRows(text, clusters, FCols);
    for (std::size_t r = 0; r < rows.size(); ++r)
      canvas.WrappedRow(0, static_cast<int>(r), text, clusters, rows, r, A_BOLD);
  } else {
    for (TLayer* layer : FLayers) {
      // Reset before each layer, so a form sees only the focused control that it set itself while
      // painting.
      FDrawingFocus = nullptr;
      layer->Paint(canvas, FCols, FRows, layer == Top());
    }
    FDrawingFocus = nullptr;
  }
  if (FCursor) {
    // wmove takes the row first; FCursor holds the column first.
    wmove(Window, FCursor->second, FCursor->first);
    curs_set(1);
  } else {
    curs_set(0);
  }
  wnoutrefresh(Window);
}

void TScreen::SyncActive() {
  TForm* want = nullptr;
  if (FTerminalFocused && Top()) want = Top()->Form();
  if (want == FActive) return;
  TForm* was = FActive;
  FActive = want;
  if (was) core::FormDeactivated(was);
  if (want) core::FormActivated(want);
}

void TScreen::CloseAll() {
  // From the top: a modal run ends before the main form closes.
  std::vector<TLayer*> layers = FLayers;
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    // Skips layers that are already gone, since closing one layer may take others off the stack.
    if (std::find(FLayers.begin(), FLayers.end(), *it) == FLayers.end()) continue;
    (*it)->CloseAsked();
  }
}

void TScreen::Input(const TInput& In) {
  switch (In.Kind) {
    case TInput::TKind::FocusIn:
    case TInput::TKind::FocusOut:
      FTerminalFocused = In.Kind == TInput::TKind::FocusIn;
      return;
    case TInput::TKind::Resize:
      if (OnResize) OnResize();
      Invalidate();
      return;
    case TInput::TKind::Mouse:
      if (Top()) Top()->TakeMouse(In);
      return;
    case TInput::TKind::Key:
      break;
  }
  // Also with Alt: an Esc right before the key may have given it one.
  if ((In.Shift & ssCtrl) && !(In.Shift & ssShift)) {
    switch (In.Key) {
      case 'Q':
      case 'C':
        return CloseAll();
      case 'W':
        // The main form does not close on Ctrl+W.
        if (Top() && !Top()->IsMain()) Top()->CloseAsked();
        return;
      case 'Z':
        if (OnSuspend) OnSuspend();
        Invalidate();
        return;
      case 'L':
        if (OnRepaint) OnRepaint();
        Invalidate();
        return;
      default:
        break;
    }
  }
  if (Top()) Top()->TakeKey(In);
}

}  // namespace tk::tui
