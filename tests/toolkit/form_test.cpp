// TForm: client size (a menu bar stays outside it), frame, position, and ownership of its
// controls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "place.h"
#include "toolkit/comctrls.h"
#include "toolkit/extctrls.h"
#include "toolkit/forms.h"
#include "toolkit/menus.h"
#include "toolkit/stdctrls.h"
#include "toolkit/testing/testing.h"

namespace {

// Builds a form owned by Application with the given client size. With withMenu it also gets a main
// menu holding one item, and both are created with the form as owner.
std::unique_ptr<TForm> MakeForm(int width, int height, bool withMenu) {
  auto form = std::make_unique<TForm>(Application);
  form->SetClientWidth(width);
  form->SetClientHeight(height);
  if (withMenu) {
    auto* menu = new TMainMenu(form.get());
    auto* item = new TMenuItem(form.get());
    item->SetCaption("&About");
    menu->Items()->Add(item);
    form->SetMenu(menu);
  }
  return form;
}

// Runs the same checks without and with a menu. The client size asked for must hold in both cases,
// and only the window's height grows, by the bar's height as read from client.top. For example, a
// 20-pixel bar would give a window 308 + 20 = 328 high.
TEST(Form, ClientAreaKeepsItsSizeWithOrWithoutMenu) {
  for (bool withMenu : {false, true}) {
    auto form = MakeForm(453, 308, withMenu);
    form->Show();
    // Lets the show and any resize it causes settle before the rectangles are read.
    tk::ProcessEvents();
    const tk::Rect client = tk::ClientRect(form.get());
    const tk::Rect window = tk::WindowRect(form.get());
    // The streamed withMenu labels a failure with the case it came from.
    EXPECT_EQ(client.width, 453) << withMenu;
    EXPECT_EQ(client.height, 308) << withMenu;
    EXPECT_EQ(form->ClientWidth(), 453);
    EXPECT_EQ(form->ClientHeight(), 308);
    EXPECT_EQ(window.width, 453);
    if (withMenu) {
      EXPECT_GT(client.top, 0) << "the menu bar sits above the client area";
      EXPECT_EQ(window.height, 308 + client.top);
    } else {
      EXPECT_EQ(client.top, 0);
      EXPECT_EQ(window.height, 308);
    }
  }
}

// Deleting the menu directly must still clear form->Menu(), and the window must shrink to the
// client height. A later client resize then shows that the bar is no longer added: 200 asked, 200
// high.
TEST(Form, FreedMenuLeavesTheWindowWithItsClientAreaAlone) {
  auto form = MakeForm(453, 308, true);
  form->Show();
  tk::ProcessEvents();
  delete form->Menu();
  tk::ProcessEvents();
  EXPECT_EQ(form->Menu(), nullptr);
  const tk::Rect client = tk::ClientRect(form.get());
  EXPECT_EQ(client.top, 0);
  EXPECT_EQ(tk::WindowRect(form.get()).height, 308);
  form->SetClientHeight(200);
  tk::ProcessEvents();
  EXPECT_EQ(tk::WindowRect(form.get()).height, 200);
}

// Controls are placed in client coordinates. The bevel (top 0, height 2) and the memo (top 2,
// height 263) are aligned to the top exactly where they were placed. The edit at 265 = 2 + 263
// sits right below them, so the menu bar shifts none of these values.
TEST(Form, ControlsArePlacedInClientCoordinates) {
  auto form = MakeForm(453, 308, true);
  auto* bevel = Place<TBevel>(form.get(), form.get(), 0, 0, 453, 2);
  bevel->SetShape(bsTopLine);
  bevel->SetAlign(alTop);
  auto* memo = Place<TMemo>(form.get(), form.get(), 0, 2, 453, 263);
  memo->SetAlign(alTop);
  auto* edit = Place<TEdit>(form.get(), form.get(), 0, 265, 449, 21);
  form->Show();
  tk::ProcessEvents();
  EXPECT_EQ(memo->Top(), 2);
  EXPECT_EQ(memo->Height(), 263);
  EXPECT_EQ(edit->Top(), 265);
  EXPECT_EQ(edit->Width(), 449);
  EXPECT_EQ(bevel->Shape(), bsTopLine);
}

// Both border styles give a fixed frame with a close box and no maximise box. Only bsSingle keeps
// the minimise box.
TEST(Form, FrameIsFixedWithTheBoxesOfItsBorderStyle) {
  struct Case {
    TBorderStyle style;
    bool minimise;
  };
  for (const Case c : {Case{bsSingle, true}, Case{bsDialog, false}}) {
    auto form = MakeForm(191, 297, false);
    form->SetBorderStyle(c.style);
    form->Show();
    const tk::FrameHints f = tk::Frame(form.get());
    EXPECT_EQ(f.minimise, c.minimise);
    EXPECT_FALSE(f.maximise);
    EXPECT_TRUE(f.close);
    EXPECT_FALSE(f.resizable);
    EXPECT_EQ(form->BorderStyle(), c.style);
  }
}

// A form given explicit bounds keeps them. A form with poScreenCenter must have its window centre
// within one pixel of the screen's, which allows for halving odd sizes: 307 / 2 gives 153.
TEST(Form, DesignedPositionOrScreenCentre) {
  auto designed = MakeForm(191, 297, false);
  designed->SetBounds(461, 177, 191, 297);
  designed->Show();
  tk::ProcessEvents();
  EXPECT_EQ(designed->Left(), 461);
  EXPECT_EQ(designed->Top(), 177);

  // Two fresh forms in a row must each come out centred.
  for (int showing = 0; showing < 2; ++showing) {
    auto centred = MakeForm(307, 279, false);
    centred->SetPosition(poScreenCenter);
    centred->Show();
    tk::ProcessEvents();
    const tk::Rect w = tk::WindowRect(centred.get());
    const tk::Rect s = tk::ScreenRect();
    EXPECT_LE(std::abs((w.left + w.width / 2) - (s.left + s.width / 2)), 1);
    EXPECT_LE(std::abs((w.top + w.height / 2) - (s.top + s.height / 2)), 1);
  }
}

// The setters are read back without showing the form. The font height stays -11 as given.
TEST(Form, CaptionColourAndFontReadBack) {
  auto form = MakeForm(100, 100, false);
  form->SetCaption("Client Setup");
  form->SetColor(clBtnFace);
  form->Font()->SetName("MS Sans Serif");
  form->Font()->SetHeight(-11);
  EXPECT_EQ(form->Caption(), "Client Setup");
  EXPECT_EQ(form->Color(), clBtnFace);
  EXPECT_EQ(form->Font()->Height(), -11);
}

// Holds the names of freed Probes in the order their destructors ran. It is shared by all tests,
// so the test that reads it clears it first.
std::vector<std::string> freed;

// A component that records its name when freed, letting a test see the order in which an owner
// frees what it owns.
class Probe : public TComponent {
 public:
  Probe(TComponent* owner, std::string name) : TComponent(owner) { SetName(std::move(name)); }
  ~Probe() override { freed.push_back(Name()); }
};

// A form as the program's dialogs build it: page control, sheets, controls on the sheets, menu.
std::unique_ptr<TForm> FullForm() {
  auto form = MakeForm(453, 308, true);
  // The two Probes are created first and last among the form's components. Their two names are
  // enough to show the freeing order of the whole list.
  new Probe(form.get(), "first");
  auto* pages = Place<TPageControl>(form.get(), form.get(), 7, 4, 177, 289);
  auto* sheet = new TTabSheet(form.get());
  // The sheet is owned by the form but shown as a page of the page control.
  sheet->SetPageControl(pages);
  // The controls sit on the sheet but are owned by the form, so the form, not the sheet, frees
  // them.
  Place<TEdit>(form.get(), sheet, 24, 32, 121, 21);
  Place<TButton>(form.get(), sheet, 88, 232, 75, 25);
  Place<TLabel>(form.get(), sheet, 8, 16, 0, 0)->SetCaption("Nick:");
  Place<TMemo>(form.get(), form.get(), 0, 2, 453, 263)->Lines()->Add("x");
  auto* bar = new TStatusBar(form.get());
  bar->SetParent(form.get());
  bar->AddPanel()->SetText("Listening...");
  new Probe(form.get(), "last");
  return form;
}

// Freeing the form frees what it owns newest first, so "last" is recorded before "first".
// Application loses exactly one component: the form itself.
TEST(Ownership, FreedFormFreesItsComponentsNewestFirst) {
  freed.clear();
  auto form = FullForm();
  // Counted after FullForm, so the only change expected afterwards is the form leaving
  // Application's list.
  const int owned = Application->ComponentCount();
  form->Show();
  tk::ProcessEvents();
  form.reset();
  EXPECT_EQ(freed, (std::vector<std::string>{"last", "first"}));
  EXPECT_EQ(Application->ComponentCount(), owned - 1);
}

TEST(Ownership, ControlsFreedBeforeTheirHoldersOrAfter) {
  auto form = FullForm();
  // The page control goes first: Qt frees the pages' widgets with it, the sheets and their
  // controls stay as components until the form frees them.
  for (int i = 0; i < form->ComponentCount(); ++i) {
    // The loop stops right after the delete, because freeing a component removes it from its
    // owner's list and shifts the indices being walked.
    if (auto* pages = dynamic_cast<TPageControl*>(form->Components(i))) {
      delete pages;
      break;
    }
  }
  form->Show();
  tk::ProcessEvents();
  form.reset();
  // No check is made beyond reaching this point: freeing the page control early and then the form
  // must not crash.
  SUCCEED();
}

// CreateForm constructs a form of the pointer's type with Application as owner and stores it in
// the pointer. It then runs the form's OnCreate with the form as sender and makes it the main
// form. Deleting the form clears MainForm again.
TEST(Ownership, CreateFormMakesApplicationTheOwnerAndRunsOnCreate) {
  struct Created : TForm {
    explicit Created(TComponent* owner) : TForm(owner) {
      // OnCreate is set in the constructor so that it is in place when CreateForm runs it.
      OnCreate = [this](TObject* sender) { createdWith = sender; };
    }
    TObject* createdWith = nullptr;
  };
  Created* form = nullptr;
  Application->CreateForm(form);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Owner(), Application);
  EXPECT_EQ(form->createdWith, form);
  EXPECT_EQ(Application->MainForm(), form);
  delete form;
  EXPECT_EQ(Application->MainForm(), nullptr);
}

}  // namespace
