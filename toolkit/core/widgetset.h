// The widget-set interface: what a backend (Qt Widgets, the terminal) implements so that the
// toolkit's classes can be shown by it. Inside the toolkit only; the windows never see it.
//
// The backend-neutral core (toolkit/core/) holds the state of every property and does the logic
// that needs no platform: parents and children, realigning, tab order, a memo's bounds and which
// of its lines the view shows, the modal run. For each toolkit object it asks the widget set in use
// for a peer and tells the peer of every change with one call; the peer shows it. A peer may also
// read the object's state through the public headers at any time (a terminal backend redraws from
// there), since the core's state is already up to date when it is told. Whatever text of the
// program's a peer shows (a caption, a title, a panel's text, the error box) it shows as
// tk::VisibleText gives it, so that both faces show a control character or a hidden format
// character as the same mark.
//
// What happens on the platform (a click, a typed key, a close box, a resize that the platform
// decides) comes back through the functions of tk::core below.
//
// A widget set is chosen once, by TApplication::Initialize (toolkit/face/faces.cpp keeps the table
// of faces), and lives until TApplication::Finalize.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/comctrls.h"
#include "toolkit/controls.h"
#include "toolkit/core/row_model.h"
#include "toolkit/extctrls.h"
#include "toolkit/forms.h"
#include "toolkit/graphics.h"
#include "toolkit/menus.h"
#include "toolkit/stdctrls.h"

namespace tk::ws {

// A place and size in the parent's client area, in logical pixels (96 dpi).
struct TRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TRect&) const = default;
};

class WinControlPeer;

// ---- Peers: one per toolkit object, made by the widget set, owned (and freed) by the core
// object. A peer is made unplaced; right after, the core tells it every property's starting
// value, so a backend needs no defaults of its own. When a holder goes, the core first takes
// every control still on it off (SetParent(nullptr)), so no peer stays placed on a freed one.
// A peer's destructor must not call the object, which is being freed.

class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  // Placed in Parent's client area, or taken off it (nullptr). The core calls SetVisible after.
  virtual void SetParent(WinControlPeer* Parent) = 0;
  virtual void SetBounds(const TRect& Bounds) = 0;
  // Shown while placed: the core passes Visible() only for a placed control.
  virtual void SetVisible(bool Value) = 0;
  virtual void SetEnabled(bool Value) = 0;
  virtual void SetAccessibleName(const std::string& Value) = 0;
  virtual void SetAccessibleDescription(const std::string& Value) = 0;
};

// A form or a tab sheet: holds other controls.
class WinControlPeer : public ControlPeer {
 public:
  // The controls that take the focus, in the order Tab goes through them (TabOrder 0 first).
  virtual void SetTabOrder(const std::vector<ControlPeer*>& Order) = 0;
};

// A memo's line at an index of its lines (0 is the oldest it holds), and its row model (which
// lines are held, whether the view follows the newest or where it was scrolled to): how a view
// that holds no text of its own reads the core's copy, and what of it to show. The view moves
// the model as the user scrolls (toolkit/core/row_view.h) and tells it when it first shows.
using MemoLineAt = std::function<const std::string&(std::size_t Index)>;
MemoLineAt LinesOf(TMemo* Memo);
TRowModel& RowsOf(TMemo* Memo);

class MemoPeer : public ControlPeer {
 public:
  // The core keeps the lines (Lines()), drops the oldest beyond the bounds and counts them in
  // the row model; the view keeps only its layouts of the lines in view. LinesChanged says that
  // lines were added, dropped or cleared since: the view shows them anew. Between the lines'
  // BeginUpdate and EndUpdate it does not come; the outermost EndUpdate brings one for them all.
  virtual void LinesChanged() = 0;
  virtual void SetScrollBars(TScrollStyle Value) = 0;
  virtual void SetWordWrap(bool Value) = 0;
  virtual void SetBorderStyle(TBorderStyle Value) = 0;
  virtual void SetColor(TColor Value) = 0;
  // Scrolls the view by pages of its height (up is negative), as PageUp and PageDown in it do.
  virtual void ScrollPages(int Delta) = 0;
};

class EditPeer : public ControlPeer {
 public:
  // The text to show, as bytes (tk::DecodeBytes gives its characters). What the user types
  // comes back with core::EditTextEdited; SetText is not called for it.
  virtual void SetText(const std::string& Bytes) = 0;
  // 0 shows the text; else one PasswordChar per character.
  virtual void SetPasswordChar(char Value) = 0;
};

class ButtonPeer : public ControlPeer {
 public:
  // & marks the access key.
  virtual void SetCaption(const std::string& Value) = 0;
};

class CheckBoxPeer : public ControlPeer {
 public:
  virtual void SetCaption(const std::string& Value) = 0;
  virtual void SetChecked(bool Value) = 0;
};

class LabelPeer : public ControlPeer {
 public:
  // A label is always as large as its text: once it knows the size of the caption (now, or
  // when its font arrives), the peer reports it with core::Resized.
  virtual void SetCaption(const std::string& Value) = 0;
};

class BevelPeer : public ControlPeer {
 public:
  virtual void SetShape(TBevelShape Value) = 0;
};

class StatusBarPeer : public ControlPeer {
 public:
  // The bar shows Count panels; every panel keeps its Width but the last, which takes the rest.
  virtual void SetPanelCount(int Count) = 0;
  virtual void SetPanel(int Index, const std::string& Text, int Width) = 0;
};

class TabSheetPeer : public WinControlPeer {};

class PageControlPeer : public ControlPeer {
 public:
  // Sheets are kept in tab order; Index is the sheet's PageIndex().
  virtual void InsertPage(int Index, TabSheetPeer* Sheet, const std::string& Caption,
                          bool TabVisible) = 0;
  virtual void RemovePage(int Index) = 0;
  virtual void SetPageCaption(int Index, const std::string& Caption) = 0;
  virtual void SetPageVisible(int Index, bool TabVisible) = 0;
  // The page shown, -1 for none. The core decides it (also when the shown tab is hidden or
  // removed) and tells the peer after each of the calls above.
  virtual void SetActivePage(int Index) = 0;
};

class MenuItemPeer {
 public:
  virtual ~MenuItemPeer() = default;
  // "-" makes a separator line; & marks the access key.
  virtual void SetCaption(const std::string& Value) = 0;
  virtual void SetChecked(bool Value) = 0;
  virtual void SetEnabled(bool Value) = 0;
  // Item goes last in this item's submenu (on a main menu's Items: on the bar); Remove takes it
  // off again (it is then freed or added elsewhere).
  virtual void Add(MenuItemPeer* Item) = 0;
  virtual void Remove(MenuItemPeer* Item) = 0;
};

class MainMenuPeer {
 public:
  virtual ~MainMenuPeer() = default;
};

class FormPeer : public WinControlPeer {
 public:
  virtual void SetCaption(const std::string& Value) = 0;
  // The client area, where controls are placed, as the program sets it: a sizeable form opens
  // at this size and is never made smaller (the size the user gives comes back with
  // core::Resized), any other keeps it.
  virtual void SetClientSize(int Width, int Height) = 0;
  virtual void SetBorderStyle(TBorderStyle Value) = 0;
  virtual void SetColor(TColor Value) = 0;
  // The font every control on the form takes; called again after each change.
  virtual void SetFont(const TFont& Font) = 0;
  // The bar above the client area, or none (nullptr). A menu that the core frees is taken off
  // first.
  virtual void SetMenu(MainMenuPeer* Menu) = 0;
  // Shows the form (raised, active) where Position says: at Left and Top, or centred; a form
  // that shows already is only raised, or moved for a change of Left and Top.
  virtual void Show(TPosition Position, int Left, int Top) = 0;
  virtual void Hide() = 0;
  // Set, while hidden, before a modal run and cleared after it: while modal, no other form
  // takes input.
  virtual void SetModal(bool Value) = 0;
  // Where the window is now, for a form that shows (the platform may have moved it).
  virtual TRect ScreenBounds() const = 0;
  // TForm::ActiveControl changed: while the form shows, the focus moves there at once (a face
  // reads the value itself, through FirstFocus, when it shows the form).
  virtual void SetActiveControl(ControlPeer* Control) = 0;
  // Draws the user's eye to the form until it is active again (the core calls it only while the
  // form is not active).
  virtual void Alert() = 0;
};

// ---- The event loop. Both faces run Qt's event loop (QCoreApplication at least: sockets and
// timers need it); toolkit/net/event_loop.h has a Loop on a QEventLoop and the fd watchers and
// idle steps that a backend may add.

class Loop {
 public:
  virtual ~Loop() = default;
  // Handles events until Quit; returns at once if Quit came first.
  virtual void Run() = 0;
  virtual void Quit() = 0;
};

// ---- The widget set itself: makes peers, runs loops, shows the error box.
class WidgetSet {
 public:
  virtual ~WidgetSet() = default;

  virtual TFace Face() const = 0;

  virtual std::unique_ptr<FormPeer> CreateForm(TForm* Form) = 0;
  virtual std::unique_ptr<MemoPeer> CreateMemo(TMemo* Memo) = 0;
  virtual std::unique_ptr<EditPeer> CreateEdit(TEdit* Edit) = 0;
  virtual std::unique_ptr<ButtonPeer> CreateButton(TButton* Button) = 0;
  virtual std::unique_ptr<CheckBoxPeer> CreateCheckBox(TCheckBox* Box) = 0;
  virtual std::unique_ptr<LabelPeer> CreateLabel(TLabel* Label) = 0;
  virtual std::unique_ptr<BevelPeer> CreateBevel(TBevel* Bevel) = 0;
  virtual std::unique_ptr<StatusBarPeer> CreateStatusBar(TStatusBar* Bar) = 0;
  virtual std::unique_ptr<PageControlPeer> CreatePageControl(TPageControl* Pages) = 0;
  virtual std::unique_ptr<TabSheetPeer> CreateTabSheet(TTabSheet* Sheet) = 0;
  virtual std::unique_ptr<MenuItemPeer> CreateMenuItem(TMenuItem* Item) = 0;
  // Menu->Items() (and its peer) exists already: its items go on the bar.
  virtual std::unique_ptr<MainMenuPeer> CreateMainMenu(TMainMenu* Menu) = 0;

  // A run of the event loop: the main one (Modal false), or a modal form's nested one, which
  // goes on delivering every event (sockets, timers, the terminal's keys) while it runs.
  virtual std::unique_ptr<Loop> CreateLoop(bool Modal) = 0;

  // The standard error box: Title, Message and one OK button; returns when the user has
  // closed it (a nested loop runs meanwhile).
  virtual void ShowErrorBox(const std::string& Title, const std::string& Message) = 0;
  // The application's title, for whatever the platform shows it in.
  virtual void SetTitle(const std::string&) {}
};

// A face's widget set, as every face writes it: each Create* makes the face's own peer for the
// object with Peers::Make, which the face overloads once per kind of object. Base is the rest of
// the widget set (net::QtLoopWidgetSet runs the loop on Qt); the face adds Face() and the error
// box.
template <class Peers, class Base = WidgetSet>
class WidgetSetOf : public Base {
 public:
  using Base::Base;

  std::unique_ptr<FormPeer> CreateForm(TForm* Form) final { return Peers::Make(Form); }
  std::unique_ptr<MemoPeer> CreateMemo(TMemo* Memo) final { return Peers::Make(Memo); }
  std::unique_ptr<EditPeer> CreateEdit(TEdit* Edit) final { return Peers::Make(Edit); }
  std::unique_ptr<ButtonPeer> CreateButton(TButton* Button) final { return Peers::Make(Button); }
  std::unique_ptr<CheckBoxPeer> CreateCheckBox(TCheckBox* Box) final { return Peers::Make(Box); }
  std::unique_ptr<LabelPeer> CreateLabel(TLabel* Label) final { return Peers::Make(Label); }
  std::unique_ptr<BevelPeer> CreateBevel(TBevel* Bevel) final { return Peers::Make(Bevel); }
  std::unique_ptr<StatusBarPeer> CreateStatusBar(TStatusBar* Bar) final { return Peers::Make(Bar); }
  std::unique_ptr<PageControlPeer> CreatePageControl(TPageControl* Pages) final {
    return Peers::Make(Pages);
  }
  std::unique_ptr<TabSheetPeer> CreateTabSheet(TTabSheet* Sheet) final {
    return Peers::Make(Sheet);
  }
  std::unique_ptr<MenuItemPeer> CreateMenuItem(TMenuItem* Item) final { return Peers::Make(Item); }
  std::unique_ptr<MainMenuPeer> CreateMainMenu(TMainMenu* Menu) final { return Peers::Make(Menu); }
};

// Makes a face's widget set, with the platform's application object (QApplication for the
// desktop, QCoreApplication for the terminal); throws Exception when it cannot.
using Factory = std::unique_ptr<WidgetSet> (*)(int& argc, char** argv);

// The widget set in use, nullptr before TApplication::Initialize and after Finalize.
WidgetSet* Current();
// Current(), or an Exception for a control made before Initialize.
WidgetSet& Require();

// The core's peer of an object, for a backend that must reach another object's peer (a holder
// placing a child, a page control its sheets). nullptr for an object that has none yet.
ControlPeer* PeerOf(const TControl* Control);
MenuItemPeer* PeerOf(const TMenuItem* Item);
MainMenuPeer* PeerOf(const TMainMenu* Menu);

// The controls that Tab goes through on Holder, in the core's focus order, down into the shown
// page of a page control: those that take the focus and are visible and enabled. A page control
// itself is one stop only while more than one of its tabs shows (then its arrows choose).
std::vector<TControl*> FocusOrder(const TWinControl* Holder);
// The control Step places along the form's focus order from From (round at the ends); From
// outside the order gives the first (Step 1) or the last.
TControl* NextInFocusOrder(const TForm* Form, const TControl* From, int Step);
// The control a form gives the focus to as it shows: its ActiveControl while that can take it,
// else the first of its focus order; nullptr when none can.
TControl* FirstFocus(const TForm* Form);

}  // namespace tk::ws

// ---- What the backend tells the core. Each runs the object's handlers inside tk::Guarded; a
// handler may free the object, which the return value says where it matters.
namespace tk::core {

// The platform gave the control this size (a label fitting its text, a page the area its tab
// widget leaves, a terminal's form following the terminal's size): the core takes it as the
// control's Width and Height, without telling the peer back, and realigns the children.
void Resized(TControl* Control, int Width, int Height);
// The platform moved the control within its parent (a page within its tab widget).
void Moved(TControl* Control, int Left, int Top);

// A key went down in the edit, before the edit handles it. True: keep the key from the edit
// (the handler set it to 0, or freed the edit; then the peer is gone too).
bool EditKeyDown(TEdit* Edit, TKey Key, TShiftState Shift);
// The user changed the edit's text; Utf8 is all of it now.
void EditTextEdited(TEdit* Edit, const std::string& Utf8);
void ButtonClicked(TButton* Button);
// The user ticked or cleared the box.
void CheckBoxToggled(TCheckBox* Box, bool Checked);
// The user chose a tab.
void PageChosen(TPageControl* Pages, int Index);
void MenuItemChosen(TMenuItem* Item);

// The user closed the form from its title bar (or the terminal's close key): as Close().
void FormCloseAsked(TForm* Form);
// Esc on the form: a form in its modal run (a dialog) closes as from its close box; others let
// the key be. True when it closed.
bool FormCancelAsked(TForm* Form);
// The user asked to end the program (Ctrl+Q): every modal run ends from the innermost, then the
// main form closes, as from its close box.
void QuitAsked();
// PageUp or PageDown (Key 33 or 34, no modifier) that the focused control From leaves: the
// transcript of its form (its largest memo that shows) scrolls a page. True when one did.
bool PageKey(TControl* From, TKey Key, TShiftState Shift);
// The form became the active window (OnActivate runs), or stopped being it.
void FormActivated(TForm* Form);
void FormDeactivated(TForm* Form);

}  // namespace tk::core
