// The core against a widget set that only records what it is told: what every backend may rely
// on (the state already set, the layout, the focus order, the transcript's bound, the page that
// comes forward, the modal run, the error box). Links no platform library at all.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "place.h"
#include "toolkit/comctrls.h"
#include "toolkit/core/application.h"
#include "toolkit/core/widgetset.h"
#include "toolkit/extctrls.h"
#include "toolkit/forms.h"
#include "toolkit/guard.h"
#include "toolkit/menus.h"
#include "toolkit/stdctrls.h"

namespace {

using tk::ws::TRect;

// Every peer records its calls as text, and the last bounds and tab order it was given.
struct Record {
  std::vector<std::string> calls;
  TRect bounds;
  std::vector<tk::ws::ControlPeer*> tabOrder;
  // Stays -2 until PageControlPeer::SetActivePage writes the index of the page brought forward; no
  // other peer writes it.
  int activePage = -2;
  // True when any recorded call matches Call exactly, with order and count ignored, so "text "
  // matches only a call that set empty text.
  bool Called(const std::string& Call) const {
    for (const auto& c : calls)
      if (c == Call) return true;
    return false;
  }
};

// Joins a widget-set peer base with Record, so the record can be reached from the base peer by one
// dynamic_cast; records the calls that every control peer takes.
template <class Base>
class Peer : public Base, public Record {
 public:
  // A null parent records "off", any other records "placed".
  void SetParent(tk::ws::WinControlPeer* P) override { calls.push_back(P ? "placed" : "off"); }
  void SetBounds(const TRect& B) override { bounds = B; }
  void SetVisible(bool V) override { calls.push_back(V ? "shown" : "hidden"); }
  void SetEnabled(bool V) override { calls.push_back(V ? "enabled" : "disabled"); }
  void SetAccessibleName(const std::string& V) override { calls.push_back("name " + V); }
  // Ignored: no test here looks at descriptions.
  void SetAccessibleDescription(const std::string&) override {}
};

// For peers that hold other controls and hear their focus order: the form and each tab sheet.
template <class Base>
class Holder : public Peer<Base> {
 public:
  void SetTabOrder(const std::vector<tk::ws::ControlPeer*>& Order) override {
    // this-> is needed because tabOrder comes through the dependent base Peer<Base>, which
    // unqualified lookup in a template does not search.
    this->tabOrder = Order;
  }
};

class FormPeer : public Holder<tk::ws::FormPeer> {
 public:
  void SetCaption(const std::string& V) override { calls.push_back("caption " + V); }
  // Recorded as one entry such as "client 400x300".
  void SetClientSize(int W, int H) override {
    calls.push_back("client " + std::to_string(W) + "x" + std::to_string(H));
  }
  void SetBorderStyle(TBorderStyle) override {}
  void SetColor(TColor) override {}
  void SetFont(const TFont&) override {}
  // AFormLetsGoOfAMenuThatIsFreed looks for "menu" and then needs "no menu" as the last call once
  // the menu is freed.
  void SetMenu(tk::ws::MainMenuPeer* M) override { calls.push_back(M ? "menu" : "no menu"); }
  void Show(TPosition, int, int) override { calls.push_back("show"); }
  void Hide() override { calls.push_back("hide"); }
  // AModalRunEndsWhenItsFormIsClosed needs "modal" while the run is going and "modeless" as the
  // last call after it.
  void SetModal(bool V) override { calls.push_back(V ? "modal" : "modeless"); }
  void SetActiveControl(tk::ws::ControlPeer*) override { calls.push_back("active control"); }
  // An empty rect: nothing here depends on where the form sits on the screen.
  TRect ScreenBounds() const override { return {}; }
  void Alert() override { calls.push_back("alert"); }
};

class MemoPeer : public Peer<tk::ws::MemoPeer> {
 public:
  // What the view would show: the lines the core's row model counts, oldest first.
  void LinesChanged() override {
    // Builds one entry per call that lists every row the model holds, for example "lines c d e",
    // so a test counts view updates by counting entries.
    std::string shown = "lines";
    // Reads through memo, which CreateMemo sets before the core can call this; RowsOf gives the
    // row count and LinesOf the text of row i.
    for (std::size_t i = 0; i < tk::ws::RowsOf(memo).Count(); ++i)
      shown += " " + tk::ws::LinesOf(memo)(i);
    calls.push_back(shown);
  }
  void SetScrollBars(TScrollStyle) override {}
  void SetWordWrap(bool) override {}
  void SetBorderStyle(TBorderStyle) override {}
  void SetColor(TColor) override {}
  // Recorded with its sign, as "pages -1" or "pages 1", which the page-key test searches for.
  void ScrollPages(int Delta) override { calls.push_back("pages " + std::to_string(Delta)); }

  TMemo* memo = nullptr;
};

// A new edit's empty starting text is recorded as "text ", and
// APeerHearsTheStartingStateAndEveryChange checks for it.
class EditPeer : public Peer<tk::ws::EditPeer> {
 public:
  void SetText(const std::string& V) override { calls.push_back("text " + V); }
  void SetPasswordChar(char) override {}
};

// Serves buttons and labels as it stands, and is the base of CheckBoxPeer.
template <class Base>
class CaptionPeer : public Peer<Base> {
 public:
  // this-> is needed for the same dependent-base reason as in Holder.
  void SetCaption(const std::string& V) override { this->calls.push_back("caption " + V); }
};

class CheckBoxPeer : public CaptionPeer<tk::ws::CheckBoxPeer> {
 public:
  void SetChecked(bool V) override { calls.push_back(V ? "checked" : "unchecked"); }
};

class BevelPeer : public Peer<tk::ws::BevelPeer> {
 public:
  void SetShape(TBevelShape) override {}
};

class StatusBarPeer : public Peer<tk::ws::StatusBarPeer> {
 public:
  void SetPanelCount(int) override {}
  // Only the text is recorded; the panel index and the width are dropped.
  void SetPanel(int, const std::string& Text, int) override { calls.push_back("panel " + Text); }
};

// Of the page control's calls, only the active index is kept; inserted, removed, renamed and
// hidden pages are not recorded.
class PageControlPeer : public Peer<tk::ws::PageControlPeer> {
 public:
  void InsertPage(int, tk::ws::TabSheetPeer*, const std::string&, bool) override {}
  void RemovePage(int) override {}
  void SetPageCaption(int, const std::string&) override {}
  void SetPageVisible(int, bool) override {}
  void SetActivePage(int Index) override { activePage = Index; }
};

// Records nothing of its own; the Record base is there only so the peer can be cast like the
// others.
class MenuItemPeer : public tk::ws::MenuItemPeer, public Record {
 public:
  void SetCaption(const std::string&) override {}
  void SetChecked(bool) override {}
  void SetEnabled(bool) override {}
  void Add(tk::ws::MenuItemPeer*) override {}
  void Remove(tk::ws::MenuItemPeer*) override {}
};

// A loop that runs the test's step, which must end it.
class Loop : public tk::ws::Loop {
 public:
  // Holds a reference to the widget set's step, not a copy, so a step assigned later is seen, and
  // every loop, nested ones included, runs that same step.
  explicit Loop(std::function<void()>& Step) : FStep(Step) {}
  // Runs the step once unless Quit came first, then fails the test if nothing called Quit, because
  // a real loop without a Quit would never return.
  void Run() override {
    if (FStep && !FQuit) FStep();
    EXPECT_TRUE(FQuit) << "the run would never end";
  }
  void Quit() override { FQuit = true; }

 private:
  std::function<void()>& FStep;
  bool FQuit = false;
};

struct Box {
  std::string title, message;
};

class RecordingWidgetSet : public tk::ws::WidgetSet {
 public:
  // Terminal, the same face that SetUp starts the application with.
  TFace Face() const override { return TFace::Terminal; }
  std::unique_ptr<tk::ws::FormPeer> CreateForm(TForm*) override {
    return std::make_unique<FormPeer>();
  }
  std::unique_ptr<tk::ws::MemoPeer> CreateMemo(TMemo* Memo) override {
    auto peer = std::make_unique<MemoPeer>();
    peer->memo = Memo;
    return peer;
  }
  std::unique_ptr<tk::ws::EditPeer> CreateEdit(TEdit*) override {
    return std::make_unique<EditPeer>();
  }
  std::unique_ptr<tk::ws::ButtonPeer> CreateButton(TButton*) override {
    return std::make_unique<CaptionPeer<tk::ws::ButtonPeer>>();
  }
  std::unique_ptr<tk::ws::CheckBoxPeer> CreateCheckBox(TCheckBox*) override {
    return std::make_unique<CheckBoxPeer>();
  }
  std::unique_ptr<tk::ws::LabelPeer> CreateLabel(TLabel*) override {
    return std::make_unique<CaptionPeer<tk::ws::LabelPeer>>();
  }
  std::unique_ptr<tk::ws::BevelPeer> CreateBevel(TBevel*) override {
    return std::make_unique<BevelPeer>();
  }
  std::unique_ptr<tk::ws::StatusBarPeer> CreateStatusBar(TStatusBar*) override {
    return std::make_unique<StatusBarPeer>();
  }
  std::unique_ptr<tk::ws::PageControlPeer> CreatePageControl(TPageControl*) override {
    return std::make_unique<PageControlPeer>();
  }
  std::unique_ptr<tk::ws::TabSheetPeer> CreateTabSheet(TTabSheet*) override {
    return std::make_unique<Holder<tk::ws::TabSheetPeer>>();
  }
  std::unique_ptr<tk::ws::MenuItemPeer> CreateMenuItem(TMenuItem*) override {
    return std::make_unique<MenuItemPeer>();
  }
  std::unique_ptr<tk::ws::MainMenuPeer> CreateMainMenu(TMainMenu*) override {
    // Created from the plain base type, so a main menu's peer records nothing.
    return std::make_unique<tk::ws::MainMenuPeer>();
  }
  // Records "modal" or "main" in the order loops are made; every loop it returns runs the shared
  // step.
  std::unique_ptr<tk::ws::Loop> CreateLoop(bool Modal) override {
    loops.push_back(Modal ? "modal" : "main");
    return std::make_unique<Loop>(step);
  }
  // Records the box instead of showing it, so TheErrorBoxIsTheFacesOwn can read the title and the
  // message.
  void ShowErrorBox(const std::string& Title, const std::string& Message) override {
    boxes.push_back({Title, Message});
  }

  std::function<void()> step;  // what happens while a loop runs
  std::vector<std::string> loops;
  std::vector<Box> boxes;
};

// dynamic_cast to a reference throws std::bad_cast when the peer has no Record base, so this
// helper only works on controls whose peers come from RecordingWidgetSet.
Record& Of(const TControl* Control) {
  return dynamic_cast<Record&>(*tk::ws::PeerOf(Control));
}

class Core : public testing::Test {
 protected:
  void SetUp() override {
    // The raw pointer is taken before ownership moves to the application; the form is created
    // after the start, so its peer comes from this recording set.
    auto recording = std::make_unique<RecordingWidgetSet>();
    ws = recording.get();
    tk::core::StartApplication(TFace::Terminal, std::move(recording));
    form = new TForm(Application);
    // 400x300 is the designed client size that the anchor test measures its changes from.
    form->SetClientWidth(400);
    form->SetClientHeight(300);
  }
  // Each test then begins with a fresh application and widget set.
  void TearDown() override { Application->Finalize(); }

  RecordingWidgetSet* ws = nullptr;
  TForm* form = nullptr;
};

TEST_F(Core, TheFaceInUseIsTheOneStarted) {
  EXPECT_TRUE(Application->Initialized());
  EXPECT_EQ(Application->Face(), TFace::Terminal);
  EXPECT_EQ(tk::ws::Current(), ws);
}

TEST_F(Core, APeerHearsTheStartingStateAndEveryChange) {
  // The bounds check below shows the order of Place's numbers: left 8, top 16, width 120, height
  // 21, matching TRect's order.
  auto* edit = Place<TEdit>(form, form, 8, 16, 120, 21);
  EXPECT_TRUE(Of(edit).Called("text "));
  EXPECT_TRUE(Of(edit).Called("enabled"));
  EXPECT_TRUE(Of(edit).Called("placed"));
  EXPECT_TRUE(Of(edit).Called("shown"));
  EXPECT_EQ(Of(edit).bounds, (TRect{8, 16, 120, 21}));
  edit->SetText("abc");
  edit->SetEnabled(false);
  EXPECT_TRUE(Of(edit).Called("text abc"));
  EXPECT_TRUE(Of(edit).Called("disabled"));
  auto* box = Place<TCheckBox>(form, form, 8, 40, 120, 17);
  EXPECT_TRUE(Of(box).Called("unchecked"));
  box->SetChecked(true);
  EXPECT_TRUE(Of(box).Called("checked"));
  // Here the backend reports a user's toggle to the core, which updates Checked without any setter
  // being called.
  tk::core::CheckBoxToggled(box, false);
  EXPECT_FALSE(box->Checked());
}

TEST_F(Core, AlignedControlsFollowTheClientArea) {
  // As the chat window stacks them: the bar at the bottom, the edit above it, the memo in the
  // rest.
  auto* bar = new TStatusBar(form);  // aligned to the bottom by itself
  // With 400x300, the bar gets {0,283,400,17}, the edit {0,262,400,21} and the memo the rest,
  // {0,0,400,262}; 38 is the bar's 17 plus the edit's 21.
  bar->SetParent(form);
  bar->SetHeight(17);
  auto* edit = Place<TEdit>(form, form, 0, 0, 10, 21);
  edit->SetAlign(alBottom);
  auto* memo = Place<TMemo>(form, form, 0, 0, 10, 10);
  memo->SetAlign(alClient);
  struct Case {
    int width, height;
  };
  // The designed size, then a terminal's form that follows the terminal's size.
  for (const Case c : {Case{400, 300}, Case{640, 384}, Case{320, 100}}) {
    // Reports a new client size as a backend would; the realigning happens in response.
    tk::core::Resized(form, c.width, c.height);
    EXPECT_EQ(form->ClientWidth(), c.width);
    EXPECT_EQ(Of(bar).bounds, (TRect{0, c.height - 17, c.width, 17}));
    EXPECT_EQ(Of(edit).bounds, (TRect{0, c.height - 17 - 21, c.width, 21}));
    EXPECT_EQ(Of(memo).bounds, (TRect{0, 0, c.width, c.height - 38}));
    EXPECT_EQ(memo->Height(), c.height - 38);
  }
}

TEST_F(Core, AnchoredControlsKeepTheirEdges) {
  // As the chat window: a rule across the top, the transcript taking the room, the input line
  // at the bottom taking the width; and one of each other kind.
  auto* rule = Place<TBevel>(form, form, 0, 0, 400, 2);
  rule->SetAnchors(akLeft | akTop | akRight);
  auto* memo = Place<TMemo>(form, form, 0, 2, 400, 260);
  memo->SetAnchors(akAll);
  auto* edit = Place<TEdit>(form, form, 0, 262, 396, 21);
  edit->SetAnchors(akLeft | akRight | akBottom);
  auto* corner = Place<TButton>(form, form, 300, 270, 80, 20);
  corner->SetAnchors(akRight | akBottom);
  auto* middle = Place<TButton>(form, form, 150, 100, 100, 30);
  middle->SetAnchors(0);
  auto* still = Place<TButton>(form, form, 10, 10, 50, 20);  // akLeft | akTop, the default
  EXPECT_EQ(still->Anchors(), akLeft | akTop);
  struct Case {
    int width, height;
  };
  // Larger, smaller than designed (a narrow terminal), and back: the designed bounds again.
  for (const Case c : {Case{600, 500}, Case{320, 300}, Case{400, 300}}) {
    tk::core::Resized(form, c.width, c.height);
    // Changes from the designed 400x300; for 600x500 both are 200, and for 320x300 dw is -80 and
    // dh is 0.
    const int dw = c.width - 400, dh = c.height - 300;
    EXPECT_EQ(Of(rule).bounds, (TRect{0, 0, 400 + dw, 2})) << c.width;
    EXPECT_EQ(Of(memo).bounds, (TRect{0, 2, 400 + dw, 260 + dh})) << c.width;
    EXPECT_EQ(Of(edit).bounds, (TRect{0, 262 + dh, 396 + dw, 21})) << c.width;
    EXPECT_EQ(Of(corner).bounds, (TRect{300 + dw, 270 + dh, 80, 20})) << c.width;
    // With no anchors, a control moves by half the change and keeps its size; at 600x500 it moves
    // from 150,100 to 250,200.
    EXPECT_EQ(Of(middle).bounds, (TRect{150 + dw / 2, 100 + dh / 2, 100, 30})) << c.width;
    EXPECT_EQ(Of(still).bounds, (TRect{10, 10, 50, 20})) << c.width;
    EXPECT_EQ(memo->Height(), 260 + dh);
  }
  // Bounds set while the form is larger measure from there.
  tk::core::Resized(form, 500, 300);
  // With the form 500 wide, left 400 plus width 80 leaves 20 to the right edge; shrinking back to
  // 400 moves the control by -100, to 300.
  corner->SetBounds(400, 270, 80, 20);
  tk::core::Resized(form, 400, 300);
  EXPECT_EQ(corner->Left(), 300);
}

TEST_F(Core, TabGoesAlongTheFocusOrderIntoTheShownPage) {
  auto* nick = Place<TEdit>(form, form, 0, 0, 10, 10);
  auto* pages = Place<TPageControl>(form, form, 0, 20, 200, 100);
  auto* server = new TTabSheet(form);
  server->SetPageControl(pages);
  auto* client = new TTabSheet(form);
  client->SetPageControl(pages);
  auto* host = Place<TEdit>(form, client, 0, 0, 10, 10);
  auto* port = Place<TEdit>(form, server, 0, 0, 10, 10);
  auto* hidden = Place<TEdit>(form, form, 0, 0, 10, 10);
  hidden->SetVisible(false);
  auto* button = Place<TButton>(form, form, 0, 0, 10, 10);
  using Order = std::vector<TControl*>;
  // Two tabs show: the tab bar is a stop of its own.
  pages->SetActivePage(server);
  // Follows placement order, and the page control's stop is followed by the shown page's content,
  // so port on server comes in and host on the hidden client page does not; hidden is skipped.
  EXPECT_EQ(tk::ws::FocusOrder(form), (Order{nick, pages, port, button}));
  // Only one tab is left showing, so the tab bar is no longer a stop.
  client->SetTabVisible(false);
  EXPECT_EQ(tk::ws::FocusOrder(form), (Order{nick, port, button}));
  server->SetTabVisible(false);
  client->SetTabVisible(true);
  // With server's tab hidden, client comes forward, so host takes port's place.
  EXPECT_EQ(tk::ws::FocusOrder(form), (Order{nick, host, button}));
  EXPECT_EQ(tk::ws::NextInFocusOrder(form, nick, 1), host);
  // Moving past the last stop wraps to the first, and moving back from the first wraps to the
  // last; starting from null gives the first stop.
  EXPECT_EQ(tk::ws::NextInFocusOrder(form, button, 1), nick);
  EXPECT_EQ(tk::ws::NextInFocusOrder(form, nick, -1), button);
  EXPECT_EQ(tk::ws::NextInFocusOrder(form, nullptr, 1), nick);
  EXPECT_EQ(tk::ws::FirstFocus(form), nick);
  form->SetActiveControl(button);
  // An active control that can take the focus comes before the order's first stop.
  EXPECT_EQ(tk::ws::FirstFocus(form), button);
  form->SetActiveControl(hidden);
  EXPECT_EQ(tk::ws::FirstFocus(form), nick) << "one that cannot take the focus is passed over";
  form->SetActiveControl(button);
  // Deleting the active control clears the form's ActiveControl instead of leaving it pointing at
  // a freed control.
  delete button;
  EXPECT_EQ(form->ActiveControl(), nullptr);
  EXPECT_EQ(tk::ws::FirstFocus(form), nick);
}

TEST_F(Core, PageKeysFromAnEditScrollTheFormsTranscript) {
  auto* small = Place<TMemo>(form, form, 0, 0, 50, 20);
  auto* transcript = Place<TMemo>(form, form, 0, 20, 400, 200);
  auto* edit = Place<TEdit>(form, form, 0, 230, 400, 21);
  // Key 33 scrolls back a page and 34 forward, as the recorded "pages -1" and "pages 1" show.
  EXPECT_TRUE(tk::core::PageKey(edit, 33, 0));
  EXPECT_TRUE(tk::core::PageKey(edit, 34, 0));
  EXPECT_TRUE(Of(transcript).Called("pages -1"));
  EXPECT_TRUE(Of(transcript).Called("pages 1"));
  // The small memo was placed first and still hears nothing, so the transcript chosen is not
  // simply the first memo found.
  EXPECT_FALSE(Of(small).Called("pages -1"));
  // With Ctrl held, or with a key other than these two, PageKey returns false and leaves the key
  // to the edit.
  EXPECT_FALSE(tk::core::PageKey(edit, 33, ssCtrl));
  EXPECT_FALSE(tk::core::PageKey(edit, 'A', 0));
  transcript->SetVisible(false);
  small->SetVisible(false);
  // With no visible memo, there is nothing to scroll and the key is not taken.
  EXPECT_FALSE(tk::core::PageKey(edit, 33, 0));
}

TEST_F(Core, EscClosesOnlyAModalFormAndQuitEndsEveryRun) {
  EXPECT_FALSE(tk::core::FormCancelAsked(form)) << "a form that is not modal keeps Esc";
  auto* dialog = new TForm(Application);
  // The step runs inside the dialog's modal run, where Esc is taken and ends the run with
  // mrCancel.
  ws->step = [&] { EXPECT_TRUE(tk::core::FormCancelAsked(dialog)); };
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_FALSE(dialog->Visible());
  // Quit from inside a dialog that another opened: both runs end, then the main form closes.
  auto* inner = new TForm(Application);
  int depth = 0;
  // The first run, the dialog's, opens inner modally, which makes a second loop with this same
  // step; the second call, inside inner's run, asks to quit, which must end both runs.
  ws->step = [&] {
    if (++depth == 1) {
      inner->ShowModal();
      return;
    }
    tk::core::QuitAsked();
  };
  TForm* main = nullptr;
  // Made through the application, so that it is the main form whose closing the last expectation
  // checks.
  Application->CreateForm(main);
  main->Show();
  dialog->ShowModal();
  EXPECT_FALSE(inner->Visible());
  EXPECT_FALSE(dialog->Visible());
  EXPECT_FALSE(main->Visible()) << "the main form closed as from its close box";
}

TEST_F(Core, TheHolderHearsItsFocusOrder) {
  auto* first = Place<TEdit>(form, form, 0, 0, 10, 10);
  auto* label = Place<TLabel>(form, form, 0, 0, 10, 10);  // takes no focus
  auto* second = Place<TButton>(form, form, 0, 0, 10, 10);
  using Order = std::vector<tk::ws::ControlPeer*>;
  // The label takes no focus, so it is left out of the order the form's peer hears.
  EXPECT_EQ(Of(form).tabOrder, (Order{tk::ws::PeerOf(first), tk::ws::PeerOf(second)}));
  // Moving second to 0 pushes first to 1, and the form's peer hears the new order at once.
  second->SetTabOrder(0);
  EXPECT_EQ(Of(form).tabOrder, (Order{tk::ws::PeerOf(second), tk::ws::PeerOf(first)}));
  EXPECT_EQ(label->TabOrder(), -1);
  delete second;
  // A freed control drops out of the order that its holder hears.
  EXPECT_EQ(Of(form).tabOrder, (Order{tk::ws::PeerOf(first)}));
}

TEST_F(Core, TheMemoDropsTheOldestBeyondItsBound) {
  auto* memo = Place<TMemo>(form, form, 0, 0, 10, 10);
  // Five lines with a bound of 3 keep c, d and e; a and b are dropped before the view ever hears
  // of them.
  memo->SetMaxLines(3);
  const auto& calls = Of(memo).calls;
  const std::size_t before = calls.size();
  memo->Lines()->BeginUpdate();
  memo->Lines()->BeginUpdate();
  for (const char* line : {"a", "b", "c", "d", "e"}) memo->Lines()->Add(line);
  // Still one update deep: EndUpdate calls must match BeginUpdate calls before the view hears
  // anything.
  memo->Lines()->EndUpdate();
  EXPECT_EQ(calls.size(), before) << "the view hears nothing before the outermost update ends";
  memo->Lines()->EndUpdate();
  ASSERT_EQ(memo->Lines()->Count(), 3);
  EXPECT_EQ(memo->Lines()->Strings(0), "c");
  // One update however deep the calls nest, and the lines dropped beyond the bound never show.
  EXPECT_EQ(
      std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end()),
      std::vector<std::string>{"lines c d e"});
  const tk::TRowModel& rows = tk::ws::RowsOf(memo);
  // Rows are numbered from 0, so after a and b are dropped the first row kept, c, is number 2.
  EXPECT_EQ(rows.FirstNumber(), 2u) << "the model counts the lines dropped";
  // Outside an update, lowering the bound drops at once: c and d go, and e, number 4, is left.
  memo->SetMaxLines(1);
  EXPECT_EQ(calls.back(), "lines e");
  EXPECT_EQ(memo->Lines()->Strings(0), "e");
  EXPECT_EQ(rows.FirstNumber(), 4u);
  // Outside an update, every change is heard at once; a byte bound drops as the line bound does.
  memo->SetMaxLines(0);
  memo->SetMaxBytes(2);
  // "e" and "f" fit in 2 bytes; adding "g" makes 3, so "e" goes.
  memo->Lines()->Add("f");
  EXPECT_EQ(calls.back(), "lines e f");
  memo->Lines()->Add("g");
  EXPECT_EQ(calls.back(), "lines f g");
  memo->Lines()->Clear();
  EXPECT_EQ(calls.back(), "lines");
  // a to g were numbers 0 to 6, so the next row will be number 7 even though no rows are left.
  EXPECT_EQ(rows.FirstNumber(), 7u) << "numbers go on after a clear";
  EXPECT_TRUE(rows.Following());
}

TEST_F(Core, TheNextTabThatCanBeChosenComesForward) {
  auto* pages = Place<TPageControl>(form, form, 0, 0, 200, 200);
  std::vector<TTabSheet*> sheets;
  for (int i = 0; i < 3; ++i) {
    sheets.push_back(new TTabSheet(form));
    sheets.back()->SetPageControl(pages);
  }
  // The first sheet added comes forward by itself.
  EXPECT_EQ(pages->ActivePage(), sheets[0]);
  struct Case {
    int shown;
    std::vector<int> hidden;  // in this order
    int comesForward;
  };
  // Each case gives the shown page, the pages hidden in turn, and the page expected to come
  // forward. Hiding page 0 brings 1 forward; hiding the last brings the one before it; hiding a
  // page that is not shown changes nothing; hiding 2 and then 1 leaves 0.
  const Case cases[] = {
      {0, {0}, 1}, {1, {1}, 2}, {2, {2}, 1}, {1, {0}, 1}, {1, {2, 1}, 0},
  };
  for (const Case& c : cases) {
    // Every tab is shown again before each case, so the cases do not depend on one another.
    for (TTabSheet* s : sheets) s->SetTabVisible(true);
    pages->SetActivePage(sheets[static_cast<size_t>(c.shown)]);
    for (int hidden : c.hidden) sheets[static_cast<size_t>(hidden)]->SetTabVisible(false);
    EXPECT_EQ(pages->ActivePage(), sheets[static_cast<size_t>(c.comesForward)]);
    // The peer hears the same index that the core reports.
    EXPECT_EQ(Of(pages).activePage, c.comesForward);
  }
  for (TTabSheet* s : sheets) s->SetTabVisible(true);
  // The backend reports that the user chose tab 2.
  tk::core::PageChosen(pages, 2);
  EXPECT_EQ(pages->ActivePage(), sheets[2]);
  // Deleting the shown sheet brings the one before it forward and removes it from the page count.
  delete sheets[2];
  EXPECT_EQ(pages->ActivePage(), sheets[1]);
  EXPECT_EQ(pages->PageCount(), 2);
}

TEST_F(Core, AModalRunEndsWhenItsFormIsClosed) {
  auto* dialog = new TForm(Application);
  bool wasModal = false;
  ws->step = [&] {
    // While its run goes on, the dialog must be both visible and marked modal.
    wasModal = Of(dialog).Called("modal") && dialog->Visible();
    // A close request ends the modal run with mrCancel and hides the dialog.
    tk::core::FormCloseAsked(dialog);
  };
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_TRUE(wasModal);
  EXPECT_FALSE(dialog->Visible());
  EXPECT_EQ(Of(dialog).calls.back(), "modeless");
  // ShowModal makes only its own modal loop; no main loop was created.
  EXPECT_EQ(ws->loops, (std::vector<std::string>{"modal"}));
}

TEST_F(Core, TheErrorBoxIsTheFacesOwn) {
  Application->SetTitle("Nuvak");
  // Guarded catches the exception and shows it in the widget set's error box, using the
  // application title and the exception text.
  tk::Guarded([] { throw std::runtime_error("it broke"); });
  ASSERT_EQ(ws->boxes.size(), 1u);
  EXPECT_EQ(ws->boxes[0].title, "Nuvak");
  EXPECT_EQ(ws->boxes[0].message, "it broke");
}

TEST_F(Core, EditsReportTypingAndKeys) {
  auto* edit = Place<TEdit>(form, form, 0, 0, 10, 10);
  edit->SetText("\xE9");  // Windows-1252 bytes
  // SetText keeps the bytes as given; only typed text passes through EditTextEdited.
  EXPECT_EQ(edit->Text(), "\xE9") << "untouched, the bytes as given";
  tk::core::EditTextEdited(edit, "typed");
  EXPECT_EQ(edit->Text(), "typed");
  TKey seen = 0;
  edit->OnKeyDown = [&](TObject*, TKey& Key, TShiftState) {
    seen = Key;
    if (Key == VK_RETURN) Key = 0;
  };
  // Setting Key to 0 in the handler makes EditKeyDown return true, meaning the key was taken; left
  // unchanged, as with 'A', it returns false.
  EXPECT_TRUE(tk::core::EditKeyDown(edit, VK_RETURN, 0)) << "the handler took the key";
  EXPECT_EQ(seen, VK_RETURN);
  EXPECT_FALSE(tk::core::EditKeyDown(edit, 'A', 0));
  edit->OnKeyDown = [](TObject* Sender, TKey&, TShiftState) { delete Sender; };
  // A handler that frees its edit still makes EditKeyDown return true, so the caller does not keep
  // using the freed edit.
  EXPECT_TRUE(tk::core::EditKeyDown(edit, 'A', 0)) << "a freed edit takes no key";
}

TEST_F(Core, AFormLetsGoOfAMenuThatIsFreed) {
  auto* menu = new TMainMenu(form);
  form->SetMenu(menu);
  EXPECT_TRUE(Of(form).Called("menu"));
  delete menu;
  EXPECT_EQ(form->Menu(), nullptr);
  EXPECT_EQ(Of(form).calls.back(), "no menu");
}

TEST_F(Core, AlertAsksOnlyWhileTheFormIsNotActive) {
  tk::core::FormActivated(form);
  // While the form is active, Alert does not reach the peer.
  form->Alert();
  EXPECT_FALSE(Of(form).Called("alert"));
  tk::core::FormDeactivated(form);
  form->Alert();
  EXPECT_TRUE(Of(form).Called("alert"));
}

}  // namespace
