// The terminal face with forms of the test's own: menus chosen by letter and arrow, the mouse,
// tabs, the error box, and every way out leaving the terminal as it was.
#include <gtest/gtest.h>

#include <QTimer>
#include <csignal>
#include <stdexcept>
#include <string>

#include "pty_screen.h"
#include "toolkit/comctrls.h"
#include "toolkit/forms.h"
#include "toolkit/guard.h"
#include "toolkit/menus.h"
#include "toolkit/stdctrls.h"
#include "toolkit/tui/screen.h"

namespace {

using namespace tuitest;

TMenuItem* Item(TComponent* owner, TMenuItem* parent, const char* caption, int* clicks) {
  auto* item = new TMenuItem(owner);
  item->SetCaption(caption);
  if (clicks) item->OnClick = [clicks](TObject*) { ++*clicks; };
  parent->Add(item);
  return item;
}

class FormsFace : public testing::Test {
 protected:
  void SetUp() override {
    ResizeTo(80, 24);
    Application->CreateForm(Form);
    Form->SetCaption("Test");
    Form->SetClientWidth(300);
    Form->SetClientHeight(200);
    auto* menu = new TMainMenu(Form);
    TMenuItem* file = Item(Form, menu->Items(), "&File", nullptr);
    Item(Form, file, "&Open", &opened);
    Item(Form, file, "-", nullptr);
    Item(Form, file, "&Quit", &quit)->SetEnabled(false);
    Item(Form, file, "C&heck", &checked)->SetChecked(true);
    Item(Form, menu->Items(), "&Help", &help);
    Form->SetMenu(menu);

    Button = new TButton(Form);
    Button->SetParent(Form);
    Button->SetBounds(10, 10, 90, 25);
    Button->SetCaption("&Press");
    Button->SetTabOrder(0);
    Button->OnClick = [this](TObject*) { ++pressed; };
    Box = new TCheckBox(Form);
    Box->SetParent(Form);
    Box->SetBounds(10, 48, 120, 17);
    Box->SetCaption("&Tick");
    Box->SetTabOrder(1);
    Edit = new TEdit(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(10, 80, 120, 21);
    Edit->SetTabOrder(2);
    Form->Show();
    Settle();
  }

  // A click at a cell, as xterm reports it (SGR, counted from 1).
  static void ClickAt(int x, int y) {
    Type("\033[<0;" + std::to_string(x + 1) + ";" + std::to_string(y + 1) + "M" + "\033[<0;" +
         std::to_string(x + 1) + ";" + std::to_string(y + 1) + "m");
  }

  TForm* Form = nullptr;
  TButton* Button = nullptr;
  TCheckBox* Box = nullptr;
  TEdit* Edit = nullptr;
  int opened = 0, quit = 0, checked = 0, help = 0, pressed = 0;
};

TEST_F(FormsFace, MenuItemsChosenByTheirLetters) {
  Type("\033f");  // Alt+F
  EXPECT_NE(FindRow("Open"), -1);
  Type("o");
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(FindRow("Open"), -1);
  // A title without a menu is chosen at once.
  Type("\033h");
  EXPECT_EQ(help, 1);
  // A disabled item's letter does nothing; the menu stays.
  Type("\033fq");
  EXPECT_EQ(quit, 0);
  EXPECT_NE(FindRow("Open"), -1);
  TypeEsc();
  EXPECT_EQ(FindRow("Open"), -1);
}

TEST_F(FormsFace, ArrowsSkipSeparatorsAndDisabledItemsAndTheMarkShows) {
  Type("\033[21~");  // F10
  const int row = FindRow("Check");
  ASSERT_GT(row, 0);
  EXPECT_EQ(Row(row).substr(Row(row).find('*'), 3), "* C");
  Type("\033OB");  // Down: past the line and Quit
  EXPECT_TRUE(AttrAt(FindColumn(row, "Check"), row) & A_REVERSE);
  Type("\r");
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(opened, 0);
}

TEST_F(FormsFace, TabMovesAlongTheOrderEnterAndSpacePress) {
  // The main form opens where typing goes.
  Type("ab");
  EXPECT_EQ(Edit->Text(), "ab");
  // Tab goes round to the first of the order, the button, in reverse video.
  Type("\t");
  const int row = FindRow("[ Press ]");
  EXPECT_TRUE(AttrAt(FindColumn(row, "[ Press ]"), row) & A_REVERSE);
  EXPECT_EQ(CursorY(), -1);
  Type("\r");
  EXPECT_EQ(pressed, 1);
  Type(" ");
  EXPECT_EQ(pressed, 2);
  Type("\t ");
  EXPECT_TRUE(Box->Checked());
  // Entering the edit by Tab selects its text: typing replaces it.
  Type("\tc");
  EXPECT_EQ(Edit->Text(), "c");
  Type("\033t");  // Alt+T
  EXPECT_FALSE(Box->Checked());
  Type("\033p");
  EXPECT_EQ(pressed, 3);
}

TEST_F(FormsFace, AClickFocusesOrPressesWhatItHits) {
  const int buttonRow = FindRow("[ Press ]");
  ClickAt(FindColumn(buttonRow, "Press"), buttonRow);
  EXPECT_EQ(pressed, 1);
  const int boxRow = FindRow("[ ] Tick");
  ClickAt(FindColumn(boxRow, "Tick"), boxRow);
  EXPECT_TRUE(Box->Checked());
  // The edit takes the focus; the cursor goes where typing goes.
  const int editRow = boxRow + 2;
  ClickAt(5, editRow);
  EXPECT_EQ(CursorY(), editRow) << Screenshot();
  EXPECT_EQ(CursorY(), editRow);
  Type("x");
  EXPECT_EQ(Edit->Text(), "x");
  // The menu's titles take clicks too.
  ClickAt(FindColumn(0, "Help"), 0);
  EXPECT_EQ(help, 1);
}

TEST_F(FormsFace, AnErrorInAHandlerShowsTheErrorBoxUntilEnter) {
  Button->OnClick = [](TObject*) { throw std::runtime_error("the disk is full"); };
  bool shown = false;
  WhileModal([] { Type("\033p"); },
             [&] {
               shown = FindRow("the disk is full") > 0 && FindRow("[ OK ]") > 0;
               Type("\r");
             });
  EXPECT_TRUE(shown);
  EXPECT_EQ(FindRow("the disk is full"), -1);
}

TEST_F(FormsFace, PagesWithSeveralTabsSwitchWithTheArrows) {
  auto* pages = new TPageControl(Form);
  pages->SetParent(Form);
  pages->SetBounds(150, 10, 140, 150);
  pages->SetTabOrder(3);
  TTabSheet* sheets[2];
  const char* names[2] = {"one", "two"};
  for (int i = 0; i < 2; ++i) {
    sheets[i] = new TTabSheet(Form);
    sheets[i]->SetCaption(names[i]);
    sheets[i]->SetPageControl(pages);
    auto* label = new TLabel(Form);
    label->SetParent(sheets[i]);
    label->SetBounds(8, 16, 60, 13);
    label->SetCaption(std::string("page ") + names[i]);
  }
  pages->SetActivePage(sheets[0]);
  Settle();
  EXPECT_NE(FindRow("page one"), -1);
  EXPECT_EQ(FindRow("page two"), -1);
  Type("\t");  // from the edit to the tabs
  Type("\033OC");
  EXPECT_EQ(pages->ActivePage(), sheets[1]);
  EXPECT_EQ(FindRow("page one"), -1);
  EXPECT_NE(FindRow("page two"), -1);
}

// Every way out closes the main form as its close box does, and leaves the terminal as it was.
class WayOut : public FormsFace, public testing::WithParamInterface<const char*> {};

TEST_P(WayOut, ClosesTheMainFormAndRestoresTheTerminal) {
  bool closed = false;
  Form->OnActivate = nullptr;
  const std::string how = GetParam();
  QTimer::singleShot(20, [how] {
    if (how == "SIGINT") std::raise(SIGINT);
    if (how == "SIGTERM") std::raise(SIGTERM);
    if (how == "SIGHUP") std::raise(SIGHUP);
    if (how == "Ctrl+Q") Type("\021");
    if (how == "Ctrl+C") Type("\003");
    // Esc right before Ctrl+Q, as one write: the Alt it gives changes nothing.
    if (how == "Esc+Ctrl+Q") Type("\033\021");
  });
  QTimer rescue;
  QObject::connect(&rescue, &QTimer::timeout, [] {
    ADD_FAILURE() << "still running";
    tk::tui::Screen().CloseAll();
  });
  rescue.start(5000);
  ForgetWritten();
  Application->Run();
  closed = true;
  EXPECT_TRUE(closed);
  usleep(100000);
  const std::string written = Written();
  // Focus reports and the mouse off, the shell's screen back.
  EXPECT_NE(written.find("\033[?1004l"), std::string::npos);
  EXPECT_NE(written.find("\033[?1006;1000l"), std::string::npos);
  EXPECT_NE(written.find("\033[?1049l"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Every, WayOut,
                         testing::Values("SIGINT", "SIGTERM", "SIGHUP", "Ctrl+Q", "Ctrl+C",
                                         "Esc+Ctrl+Q"),
                         [](const auto& info) {
                           std::string name = info.param;
                           name.erase(std::remove(name.begin(), name.end(), '+'), name.end());
                           return name;
                         });

}  // namespace
