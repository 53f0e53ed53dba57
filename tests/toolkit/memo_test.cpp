// TMemo: one Add is one line whatever bytes it holds, and the view follows the newest line
// unless the user scrolled up.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/sysutils.h"
#include "place.h"
#include "toolkit/forms.h"
#include "toolkit/stdctrls.h"
#include "toolkit/testing/testing.h"

namespace {

// Each test gets a shown read-only memo with a vertical scroll bar, 300 by 100 in a 300 by 120
// client area. ProcessEvents lets it lay out before lines are added.
class Memo : public testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm>(Application);
    form->SetClientWidth(300);
    form->SetClientHeight(120);
    memo = Place<TMemo>(form.get(), form.get(), 0, 0, 300, 100);
    memo->SetReadOnly(true);
    memo->SetScrollBars(ssVertical);
    form->Show();
    tk::ProcessEvents();
  }

  std::unique_ptr<TForm> form;
  TMemo* memo = nullptr;
};

// The bytes passed to Add, and the text the memo must show for them.
struct LineCase {
  std::string bytes;
  std::string shown;  // UTF-8
};

// Control bytes are shown as visible symbols, so "a\r\nb" stays one line. The other entries cover
// an empty line, bytes outside plain ASCII and trailing or doubled blanks, each paired with the
// exact text the view must hold.
const LineCase kLines[] = {
    {"plain", "plain"},
    {"a\r\nb", "a\u240D\u240Ab"},
    {"\n", "\u240A"},
    {"\r", "\u240D"},
    {"tab\there", "tab\u2409here"},
    {std::string("nul\0byte", 8), "nul\u2400byte"},
    {"", ""},
    {"\xE9t\xE9", "\u00E9t\u00E9"},
    {"\xC3\xA9t\xC3\xA9", "\u00E9t\u00E9"},
    {"\xC2\x85next", "\uFFFDnext"},
    {"\xE2\x80\xA8sep", "\uFFFDsep"},
    {"trailing blank ", "trailing blank "},
    {"two  blanks", "two  blanks"},
};

// Lines() keeps each Add's bytes unchanged while the view shows the mapped text. Both hold one
// entry per Add, so both counts equal the table's size.
TEST_F(Memo, EachAddIsExactlyOneLine) {
  for (const auto& c : kLines) memo->Lines()->Add(c.bytes);
  ASSERT_EQ(memo->Lines()->Count(), static_cast<int>(std::size(kLines)));
  const auto shown = tk::ShownLines(memo);
  ASSERT_EQ(shown.size(), std::size(kLines));
  for (size_t i = 0; i < std::size(kLines); ++i) {
    EXPECT_EQ(memo->Lines()->Strings(static_cast<int>(i)), kLines[i].bytes) << i;
    EXPECT_EQ(shown[i], kLines[i].shown) << i;
  }
}

// An empty first line, and two empty lines after a Clear, each still count as a line of their own.
TEST_F(Memo, FirstLineMayBeEmpty) {
  memo->Lines()->Add("");
  memo->Lines()->Add("second");
  EXPECT_EQ(tk::ShownLines(memo), (std::vector<std::string>{"", "second"}));
  memo->Lines()->Clear();
  EXPECT_EQ(memo->Lines()->Count(), 0);
  memo->Lines()->Add("");
  memo->Lines()->Add("");
  EXPECT_EQ(tk::ShownLines(memo), (std::vector<std::string>{"", ""}));
}

TEST_F(Memo, KeepsOnlyTheNewestLinesWhenBounded) {
  using Shown = std::vector<std::string>;
  memo->SetMaxLines(3);
  for (int i = 0; i < 5; ++i) memo->Lines()->Add("line " + std::to_string(i));
  ASSERT_EQ(memo->Lines()->Count(), 3);
  EXPECT_EQ(memo->Lines()->Strings(0), "line 2");
  EXPECT_EQ(tk::ShownLines(memo), (Shown{"line 2", "line 3", "line 4"}));

  memo->Lines()->Clear();
  memo->Lines()->Add("");
  memo->Lines()->Add("after");
  EXPECT_EQ(tk::ShownLines(memo), (Shown{"", "after"})) << "a cleared memo starts afresh";

  // A tighter bound drops the oldest at once; none keeps everything again.
  for (int i = 0; i < 3; ++i) memo->Lines()->Add("more " + std::to_string(i));
  // After the Clear the memo holds "", "after", "more 0", "more 1" and "more 2". Lowering the
  // bound to 2 keeps only the last two.
  memo->SetMaxLines(2);
  EXPECT_EQ(tk::ShownLines(memo), (Shown{"more 1", "more 2"}));
  // Zero means no line bound: the two kept lines plus four more make 6.
  memo->SetMaxLines(0);
  for (int i = 0; i < 4; ++i) memo->Lines()->Add("kept");
  EXPECT_EQ(memo->Lines()->Count(), 6);
  EXPECT_EQ(tk::ShownLines(memo).size(), 6u);
}

// With a byte bound of 10, the memo keeps the newest lines whose bytes add up to at most 10.
// "aaaa" + "bbbb" + "cc" is 10 and all stay. Adding "d" makes 11, so "aaaa" goes and 7 bytes
// remain.
TEST_F(Memo, KeepsOnlyTheNewestBytesWhenBoundedInBytes) {
  using Shown = std::vector<std::string>;
  memo->SetMaxLines(100);
  memo->SetMaxBytes(10);
  const struct {
    const char* add;
    Shown kept;
  } steps[] = {
      {"aaaa", {"aaaa"}},
      {"bbbb", {"aaaa", "bbbb"}},
      {"cc", {"aaaa", "bbbb", "cc"}},      // exactly the bound
      {"d", {"bbbb", "cc", "d"}},          // one past it: the oldest goes
      {"eeeeeeeeeeee", {"eeeeeeeeeeee"}},  // a line larger than the bound stays alone
      {"f", {"f"}},
  };
  for (const auto& step : steps) {
    memo->Lines()->Add(step.add);
    EXPECT_EQ(tk::ShownLines(memo), step.kept) << "after " << step.add;
  }
  // Whichever bound comes first: here the lines.
  memo->SetMaxLines(2);
  // With both bounds set, whichever is reached first drops lines. "f", "g" and "h" are 3 bytes,
  // well under 10, but only two lines may stay.
  memo->Lines()->Add("g");
  memo->Lines()->Add("h");
  EXPECT_EQ(tk::ShownLines(memo), (Shown{"g", "h"}));
  // A tighter byte bound drops at once; a cleared memo counts from nothing.
  memo->SetMaxLines(0);
  memo->Lines()->Add("iii");
  // Before this call the memo holds "g", "h" and "iii", 5 bytes. The new bound of 4 drops "g" at
  // once, leaving 1 + 3 = 4 bytes.
  memo->SetMaxBytes(4);
  EXPECT_EQ(tk::ShownLines(memo), (Shown{"h", "iii"}));
  memo->Lines()->Clear();
  // After Clear, "jjjj" alone is exactly the 4-byte bound and stays.
  memo->Lines()->Add("jjjj");
  EXPECT_EQ(tk::ShownLines(memo), (Shown{"jjjj"}));
  EXPECT_EQ(memo->MaxBytes(), 4u);
}

// BeginUpdate calls nest. Lines added in between still obey MaxLines 3, so of "before", "in 0" to
// "in 3", "still in" and "after", only the last three remain.
TEST_F(Memo, LinesAddedInOneUpdateAreAllShownWhenItEnds) {
  using Shown = std::vector<std::string>;
  memo->SetMaxLines(3);
  memo->Lines()->Add("before");
  memo->Lines()->BeginUpdate();
  memo->Lines()->BeginUpdate();
  for (int i = 0; i < 4; ++i) memo->Lines()->Add("in " + std::to_string(i));
  memo->Lines()->EndUpdate();
  memo->Lines()->Add("still in");
  memo->Lines()->EndUpdate();
  memo->Lines()->Add("after");
  EXPECT_EQ(memo->Lines()->Count(), 3);
  EXPECT_EQ(tk::ShownLines(memo), (Shown{"in 3", "still in", "after"}));
}

// Strings throws EListError for any index past the last line or below zero. With one line, only 0
// is valid.
TEST_F(Memo, IndexOutsideTheLinesRaisesListError) {
  memo->Lines()->Add("only");
  EXPECT_THROW(memo->Lines()->Strings(1), EListError);
  EXPECT_THROW(memo->Lines()->Strings(-1), EListError);
}

// Word wrap splits the 4001-character line on screen only. Both the view and Lines() still count
// it once.
TEST_F(Memo, LongLineWrapsButStaysOneLine) {
  memo->SetWordWrap(true);
  memo->Lines()->Add(std::string(2000, 'w') + " " + std::string(2000, 'x'));
  EXPECT_EQ(tk::ShownLines(memo).size(), 1u);
  EXPECT_EQ(memo->Lines()->Count(), 1);
}

// Lines() keeps all 1,000,000 bytes, while the view shows the first 10000 characters and a count
// of the rest: 1000000 - 10000 = 990000.
TEST_F(Memo, AHugeLineKeepsItsBytesAndShowsItsBeginning) {
  const std::string huge(1'000'000, 'h');
  memo->Lines()->Add(huge);
  memo->Lines()->Add("next");
  EXPECT_EQ(memo->Lines()->Strings(0), huge);
  const auto shown = tk::ShownLines(memo);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], std::string(10000, 'h') + " \u2026 (990000 more characters not shown)");
  EXPECT_EQ(shown[1], "next");
}

// The view follows new lines only while scrolled to the maximum. A value of 3 stays put as ten
// more lines arrive, and scrolling back to the end restores following.
TEST_F(Memo, FollowsNewestLineUnlessScrolledUp) {
  for (int i = 0; i < 60; ++i) memo->Lines()->Add("line " + std::to_string(i));
  tk::ProcessEvents();
  auto at = tk::MemoScroll(memo);
  ASSERT_GT(at.maximum, 0);
  EXPECT_EQ(at.value, at.maximum) << "follows while at the end";

  tk::ScrollMemoTo(memo, 3);
  for (int i = 0; i < 10; ++i) memo->Lines()->Add("more");
  tk::ProcessEvents();
  at = tk::MemoScroll(memo);
  EXPECT_EQ(at.value, 3) << "a reader who scrolled up keeps their place";

  tk::ScrollMemoTo(memo, at.maximum);
  memo->Lines()->Add("newest");
  tk::ProcessEvents();
  at = tk::MemoScroll(memo);
  EXPECT_EQ(at.value, at.maximum) << "back at the end, it follows again";
}

// Lines added while the form is hidden still leave the view at the end once it is shown again.
TEST_F(Memo, FollowsAlsoWhileHidden) {
  form->Hide();
  for (int i = 0; i < 60; ++i) memo->Lines()->Add("line");
  form->Show();
  tk::ProcessEvents();
  const auto at = tk::MemoScroll(memo);
  EXPECT_EQ(at.value, at.maximum);
}

// A memo filled before it is first shown opens at its top, not at the newest line. Following
// starts only once the reader scrolls to the end.
TEST(MemoText, FilledBeforeItFirstShowsOpensAtItsFirstLine) {
  TForm form(Application);
  form.SetClientWidth(300);
  form.SetClientHeight(120);
  auto* memo = Place<TMemo>(&form, &form, 0, 0, 300, 100);
  for (int i = 0; i < 60; ++i) memo->Lines()->Add("line " + std::to_string(i));
  form.Show();
  tk::ProcessEvents();
  auto at = tk::MemoScroll(memo);
  ASSERT_GT(at.maximum, 0);
  EXPECT_EQ(at.value, 0);

  tk::ScrollMemoTo(memo, at.maximum);
  memo->Lines()->Add("newest");
  tk::ProcessEvents();
  at = tk::MemoScroll(memo);
  EXPECT_EQ(at.value, at.maximum) << "back at the end, it follows again";
}

// A read-only memo ignores typed text and Return, so its lines stay as added.
TEST_F(Memo, ReadOnlyTakesNoTyping) {
  memo->Lines()->Add("fixed");
  tk::SetFocus(memo);
  tk::TypeText(memo, "typed");
  tk::KeyDown(memo, VK_RETURN);
  EXPECT_EQ(tk::ShownLines(memo), (std::vector<std::string>{"fixed"}));
}

// The copied text joins the shown lines with newlines, so a tab is copied as its visible symbol,
// not as a tab.
TEST_F(Memo, WholeTextCanBeSelectedAndCopied) {
  memo->Lines()->Add("first line ");
  memo->Lines()->Add("a\tb");
  memo->Lines()->Add("\xE9");
  tk::SetFocus(memo);
  tk::SelectAllAndCopy(memo);
  EXPECT_EQ(tk::ClipboardText(), "first line \na\u2409b\n\u00E9");
}

// Each setter reads back, and ReadOnly is still true from SetUp.
TEST_F(Memo, SettingsReadBack) {
  memo->SetBorderStyle(bsNone);
  memo->SetColor(clSilver);
  memo->SetWordWrap(false);
  memo->SetScrollBars(ssNone);
  EXPECT_EQ(memo->BorderStyle(), bsNone);
  EXPECT_EQ(memo->Color(), clSilver);
  EXPECT_FALSE(memo->WordWrap());
  EXPECT_EQ(memo->ScrollBars(), ssNone);
  EXPECT_TRUE(memo->ReadOnly());
}

}  // namespace
