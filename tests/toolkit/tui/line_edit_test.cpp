// The edit's text under the editing keys, and which part a narrow field shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "toolkit/tui/line_edit.h"

namespace {

using tk::tui::TLineEdit;
using Step = std::function<void(TLineEdit&)>;

Step Type(const std::u32string& s) {
  return [s](TLineEdit& e) {
    for (char32_t c : s) e.Insert(c);
  };
}
const Step kBack = [](TLineEdit& e) { e.Backspace(); };
const Step kDelete = [](TLineEdit& e) { e.Delete(); };
const Step kHome = [](TLineEdit& e) { e.Home(); };
const Step kEnd = [](TLineEdit& e) { e.End(); };
const Step kLeft = [](TLineEdit& e) { e.Left(); };
const Step kRight = [](TLineEdit& e) { e.Right(); };
const Step kSelectAll = [](TLineEdit& e) { e.SelectAll(); };

TEST(LineEdit, EditingKeys) {
  const struct {
    const char* name;
    std::u32string start;
    std::vector<Step> steps;
    std::u32string text;
    std::size_t cursor;
  } cases[] = {
      {"typing appends", U"", {Type(U"abc")}, U"abc", 3},
      {"backspace takes the last", U"abc", {kBack}, U"ab", 2},
      {"home then type inserts at the front", U"bc", {kHome, Type(U"a")}, U"abc", 1},
      {"delete at home takes the first", U"abc", {kHome, kDelete}, U"bc", 0},
      {"delete at the end does nothing", U"abc", {kDelete}, U"abc", 3},
      {"left and insert", U"ac", {kLeft, Type(U"b")}, U"abc", 2},
      {"right stops at the end", U"ab", {kHome, kRight, kRight, kRight}, U"ab", 2},
      {"typing replaces all that is selected", U"localhost", {kSelectAll, Type(U"h")}, U"h", 1},
      {"backspace clears the selection", U"1212", {kSelectAll, kBack}, U"", 0},
      {"left ends a selection at its start", U"abc", {kSelectAll, kLeft, Type(U"x")}, U"xabc", 1},
      {"end ends a selection", U"abc", {kSelectAll, kEnd, Type(U"x")}, U"abcx", 4},
      {"backspace takes a mark with its base", U"ae\u0301", {kBack}, U"a", 1},
      {"left steps over a whole cluster", U"e\u0301x", {kEnd, kLeft, kLeft}, U"e\u0301x", 0},
      {"delete takes a whole cluster", U"e\u0301x", {kHome, kDelete}, U"x", 0},
      {"a typed mark joins the character before", U"", {Type(U"e\u0301")}, U"e\u0301", 2},
  };
  for (const auto& c : cases) {
    TLineEdit edit;
    edit.SetText(c.start);
    for (const Step& step : c.steps) step(edit);
    EXPECT_EQ(edit.Text(), c.text) << c.name;
    EXPECT_EQ(edit.Cursor(), c.cursor) << c.name;
  }
}

TEST(LineEdit, ALongLineScrollsSidewaysToKeepTheCursorInView) {
  TLineEdit edit;
  edit.SetText(U"0123456789abcdef");
  // The cursor at the end needs a cell of its own: the last 9 characters show in 10 cells.
  TLineEdit::TView view = edit.View(10);
  EXPECT_EQ(view.First, 7u);
  EXPECT_EQ(view.CursorColumn, 9);
  // Home brings the beginning back.
  edit.Home();
  view = edit.View(10);
  EXPECT_EQ(view.First, 0u);
  EXPECT_EQ(view.CursorColumn, 0);
  // Moving right within the field does not scroll it.
  for (int i = 0; i < 5; ++i) edit.Right();
  view = edit.View(10);
  EXPECT_EQ(view.First, 0u);
  EXPECT_EQ(view.CursorColumn, 5);
}

TEST(LineEdit, WideCharactersCountTwoCellsForScrolling) {
  TLineEdit edit;
  edit.SetText(U"\u4e2d\u6587\u4e2d\u6587");
  const TLineEdit::TView view = edit.View(5);
  // Two wide characters (4 cells) and the cursor's cell.
  EXPECT_EQ(view.First, 2u);
  EXPECT_EQ(view.CursorColumn, 4);
}

TEST(LineEdit, AMaskedFieldLaysOutOnItsMarks) {
  TLineEdit edit;
  edit.SetText(U"\u4e2d\u6587\u5b57");
  // Three wide characters shown as three one-cell stars: the cursor stands after the third.
  TLineEdit::TView view = edit.View(10, 1);
  EXPECT_EQ(view.First, 0u);
  EXPECT_EQ(view.CursorColumn, 3);
  for (const auto& c : view.Clusters) EXPECT_EQ(c.Width, 1);
  edit.Left();
  EXPECT_EQ(edit.View(10, 1).CursorColumn, 2);
  // Scrolling counts marks too: six stars need no scroll in a field of eight cells.
  edit.SetText(U"\u4e2d\u6587\u5b57\u4e2d\u6587\u5b57");
  view = edit.View(8, 1);
  EXPECT_EQ(view.First, 0u);
  EXPECT_EQ(view.CursorColumn, 6);
}

}  // namespace
