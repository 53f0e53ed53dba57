// The terminal's screen: the forms and boxes shown, top one last, which one takes the keys,
// and drawing them all when something changed.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/forms.h"
#include "toolkit/tui/canvas.h"
#include "toolkit/tui/input.h"

namespace tk::tui {

class TWidget;

// Something shown over what is below it: a form, the error box.
class TLayer {
 public:
  virtual ~TLayer();
  // The cells it needs: columns, rows.
  virtual std::pair<int, int> Needs() const = 0;
  // The screen is Cols by Rows, at least what every layer needs: a layer that takes the whole
  // screen takes its size, before anything is drawn.
  virtual void Fit(int Cols, int Rows) { (void)Cols, (void)Rows; }
  // Draws onto the whole screen (Cols by Rows); Top: it has the keys.
  virtual void Paint(TCanvas& Canvas, int Cols, int Rows, bool Top) = 0;
  virtual void TakeKey(const TInput& In) = 0;
  virtual void TakeMouse(const TInput& In) = 0;
  // Closed from the keyboard (Ctrl+W), or because the program ends.
  virtual void CloseAsked() = 0;
  // The form it shows, if it is one.
  virtual TForm* Form() const { return nullptr; }
  virtual bool IsMain() const { return false; }
};

class TScreen {
 public:
  // Shows Layer on top of the others (raises it if it shows already), or takes it off.
  void Raise(TLayer* Layer);
  void Remove(TLayer* Layer);
  TLayer* Top() const { return FLayers.empty() ? nullptr : FLayers.back(); }
  const std::vector<TLayer*>& Layers() const { return FLayers; }

  void Invalidate() {
    if (!FDirty && OnDirty) OnDirty();
    FDirty = true;
  }
  bool Dirty() const { return FDirty; }
  // Draws every layer onto Window; the cursor shows where the top layer put it, else hides.
  void Draw(WINDOW* Window);
  // The size that the shown forms need.
  std::pair<int, int> Needed() const;
  // Where the cursor stands as last drawn, if it shows.
  const TCanvas::TCursor& Cursor() const { return FCursor; }

  // A key, a click, a focus report or a resize from the terminal. Keys that mean the same
  // everywhere are taken here (Ctrl+Q, Ctrl+C, Ctrl+W, Ctrl+Z, Ctrl+L); the rest go to the top
  // layer.
  void Input(const TInput& In);
  // Every way out: closes every layer from the top, the main form last, as its close box.
  void CloseAll();

  // Whether the terminal has the focus (always, without focus reports).
  bool TerminalFocused() const { return FTerminalFocused; }
  // Tells the core which form is active now, if that changed: the top form while the terminal
  // has the focus. Runs from the event loop, never inside the core's own calls.
  void SyncActive();

  // While a form draws: the control that has its focus, if it is the top form.
  TWidget* FocusedWidget() const { return FDrawingFocus; }
  void SetDrawingFocus(TWidget* Widget) { FDrawingFocus = Widget; }

  // What the terminal does for the screen.
  std::function<void()> OnSuspend;  // Ctrl+Z
  std::function<void()> OnRepaint;  // Ctrl+L: the whole terminal afresh
  std::function<void()> OnResize;   // the terminal changed size
  std::function<void()> OnBell;     // Alert
  std::function<void()> OnDirty;    // something changed since the last drawing

 private:
  std::vector<TLayer*> FLayers;
  bool FDirty = true;
  bool FTerminalFocused = true;
  TForm* FActive = nullptr;
  TWidget* FDrawingFocus = nullptr;
  int FCols = 0, FRows = 0;
  TCanvas::TCursor FCursor;
};

// The one screen of the terminal face.
TScreen& Screen();

// The line shown instead of the forms when the terminal is smaller than they need.
std::string TooSmallText(int Cols, int Rows, int NeedCols, int NeedRows);

}  // namespace tk::tui
