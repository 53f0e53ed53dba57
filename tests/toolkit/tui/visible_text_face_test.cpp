// The terminal's side of what every control shows of the program's texts (the window's side is
// tests/toolkit/visible_text_test.cpp, on the same table): read from the screen as drawn, and
// the main form's caption from the title that the terminal was sent.
#include <gtest/gtest.h>

#include "tests/toolkit/tui/pty_screen.h"
#include "tests/toolkit/visible_text_cases.h"
#include "toolkit/core/widgetset.h"

namespace {

using namespace tuitest;

TEST(VisibleText, EveryControlOfTheTerminalShowsTheMarks) {
  visible::Controls c;
  c.Make();
  c.form->Show();
  for (const visible::Case& v : visible::Cases()) {
    ForgetWritten();
    c.Set(v.text);
    Settle();
    const std::string& s = v.shown;
    // xterm's title sequence, as the terminal was sent it.
    EXPECT_NE(Written().find("\033]0;form " + s + "\007"), std::string::npos) << v.name;
    EXPECT_NE(FindRow("label " + s), -1) << v.name << Screenshot();
    EXPECT_NE(FindRow("[ button " + s + " ]"), -1) << v.name << Screenshot();
    EXPECT_NE(FindRow("[ ] box " + s), -1) << v.name << Screenshot();
    EXPECT_NE(FindRow(" tab " + s + " "), -1) << v.name << Screenshot();
    EXPECT_NE(FindRow(" menu " + s), -1) << v.name << Screenshot();
    EXPECT_NE(FindRow("panel " + s), -1) << v.name << Screenshot();
    Type("\033m");  // Alt+M opens the menu
    EXPECT_NE(FindRow("item " + s), -1) << v.name << Screenshot();
    TypeEsc();
    c.dialog->Show();
    Settle();
    EXPECT_NE(FindRow(" dialog " + s + " "), -1) << v.name << Screenshot();
    c.dialog->Hide();
    Settle();
  }
  delete c.dialog;
  delete c.form;
}

TEST(VisibleText, TheErrorBoxShowsTheMarks) {
  for (const visible::Case& v : visible::Cases()) {
    bool title = false, message = false;
    WhileModal([&] { tk::ws::Current()->ShowErrorBox("title " + v.text, "message " + v.text); },
               [&] {
                 title = FindRow(" title " + v.shown + " ") != -1;
                 message = FindRow("message " + v.shown) != -1;
                 Type("\r");
               });
    EXPECT_TRUE(title) << v.name;
    EXPECT_TRUE(message) << v.name;
  }
}

}  // namespace
