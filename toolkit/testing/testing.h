// The seam through which tests drive forms, without Qt in the test. Everything here acts
// through the same Qt events and signals that the user's actions produce, so the product's own
// code paths run; nothing in the product looks for a test. The program never links this library.
//
// A test program's main:
//   int main(int argc, char** argv) {
//     testing::InitGoogleTest(&argc, argv);
//     tk::InitForTests(argc, argv);
//     int rc = RUN_ALL_TESTS();
//     tk::FinishTests();
//     return rc;
//   }
//
// Answering the error box: tk::SetErrorBox (toolkit/guard.h) replaces it; InitForTests installs
// one that records every box, read with TakeErrorBoxes.
// Acting inside a modal run: SetModalHook gives a function that is called in every modal run once
// its nested loop is running; the hook may click, type, and close the form (which ends the run).
// The hook lives in this library alone: it watches for forms that show modally, and ShowModal
// itself knows nothing of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/keys.h"

class TControl;
class TForm;
class TButton;
class TMemo;
class TEdit;
class TMenuItem;
class TMainMenu;

namespace tk {

// Selects Qt's offscreen platform (no display needed), or another one such as "xcb" where a
// real window is the point, and initialises Application.
void InitForTests(int& argc, char** argv, const char* Platform = "offscreen");
// Frees every form and closes Qt; call before main returns.
void FinishTests();

struct ErrorBoxShown {
  std::string title;
  std::string message;
};
// The error boxes shown since the last call, oldest first (with the box InitForTests installs).
std::vector<ErrorBoxShown> TakeErrorBoxes();

// Called in every modal run once its loop is running, with the form shown; empty to remove.
void SetModalHook(std::function<void(TForm* Form)> Hook);

// Handles waiting events until Done returns true; false if TimeoutMs passed first. The timeout
// only bounds a test that went wrong.
bool ProcessEventsUntil(const std::function<bool()>& Done, int TimeoutMs = 5000);
// Handles the events that are waiting now.
void ProcessEvents();

// A mouse click on the button (a disabled or hidden button takes none).
void Click(TButton* Button);
// Closes the form as its title bar's close box does.
void CloseFromTitleBar(TForm* Form);
// Chooses a menu item as a click on it does.
void ChooseMenuItem(TMenuItem* Item);
// A key going down and up on the control (for a form: on its focused control), with the
// modifiers of Shift. Access keys (Alt+letter) and shortcuts are found as for a real key.
void KeyDown(TControl* Control, TKey Key, TShiftState Shift = 0);
// Types the characters of a UTF-8 text, one key each, on the control.
void TypeText(TControl* Control, const std::string& Text);
// Gives the control the keyboard focus; the control that has it, or nullptr.
void SetFocus(TControl* Control);
TControl* FocusedControl();

// What the screen shows.
// The lines of a memo as displayed, in UTF-8.
std::vector<std::string> ShownLines(TMemo* Memo);
// The text an edit displays, in UTF-8 (password characters for a password edit).
std::string ShownText(TEdit* Edit);
// Selects the whole text of the control with Ctrl+A and copies it with Ctrl+C.
void SelectAllAndCopy(TControl* Control);
std::string ClipboardText();

// The vertical scroll position of a memo, and its end.
struct ScrollPosition {
  int value;
  int maximum;
};
ScrollPosition MemoScroll(TMemo* Memo);
// Scrolls as dragging the scroll bar does.
void ScrollMemoTo(TMemo* Memo, int Value);

struct Rect {
  int left, top, width, height;
};
// Where a memo's text lies in its view, scrolled to its start, and the view itself (the area
// that shows text), in the view's own pixels.
struct TextPlacement {
  Rect text, view;
};
TextPlacement MemoTextPlacement(TMemo* Memo);
// The face the control's text is shown in, and the face of a menu bar and its menus.
std::string ShownFontFamily(TControl* Control);
std::string ShownFontFamily(TMainMenu* Menu);
// What a menu item shows: its text, and whether it is drawn as a separator line.
struct ShownMenuItem {
  std::string text;
  bool separator;
};
ShownMenuItem ShownItem(TMenuItem* Item);
// Where the items of the form's menu bar are shown, in the window's pixels.
std::vector<Rect> MenuBarItemRects(TForm* Form);
// The client area within the window, and the window without its frame, in logical pixels.
Rect ClientRect(TForm* Form);
Rect WindowRect(TForm* Form);
Rect ScreenRect();
// Resizes the window as dragging its frame does, so that its client area would be Width by
// Height; the window keeps to its minimum.
void ResizeWindow(TForm* Form, int Width, int Height);
// The rows of a memo's text that its view shows now, top to bottom.
std::vector<std::string> RowsInView(TMemo* Memo);
// The window's frame: what its title bar offers, and whether the user can resize it.
struct FrameHints {
  bool minimise, maximise, close, resizable;
};
FrameHints Frame(TForm* Form);
bool IsModal(TForm* Form);
// What a screen reader learns of a control through Qt's accessibility interface.
struct AccessibleControl {
  std::string control;  // the control's component name
  std::string role;     // Qt's name for its role: "EditableText", "PushButton", ...
  std::string name;
  std::string description;
};
// Every control on the form, in the order a screen reader walks the window's tree.
std::vector<AccessibleControl> AccessibleControls(TForm* Form);

// Makes the form the active window, as a click on its title bar does.
void ActivateWindow(TForm* Form);
// How often the form has asked the desktop for the user's attention.
int AlertsAsked(TForm* Form);

// Watches the event loop while it lives: the longest time between two turns of the loop in
// which a timer that asks to fire every millisecond got to fire.
class StallWatch {
 public:
  StallWatch();
  ~StallWatch();
  StallWatch(const StallWatch&) = delete;
  StallWatch& operator=(const StallWatch&) = delete;
  // By the clock on the wall: also the time the system gave the thread's core to others.
  double LongestMs() const;
  // The most processor time that the loop's thread spent between two ticks: the work that it
  // did in one go, however busy the machine is.
  double LongestWorkMs() const;
  // Of the longest gap on the wall clock, the time the thread stood ready to run while other
  // threads had the cores: what remains of the gap, less its work, it spent waiting in the
  // kernel (its poll for the next tick, or a call that blocked).
  double LongestGapQueuedMs() const;
  // The processor time within that gap.
  double LongestGapWorkMs() const;
  // When that gap ended (or now, while it lasts), by CLOCK_MONOTONIC in nanoseconds, so that a
  // watch from another process can be set beside it.
  int64_t LongestGapEndNs() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace tk
