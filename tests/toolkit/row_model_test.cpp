// The memo's row model and the rows it gives, without any face: lines laid out as the test says
// (a line "a|b|c" takes three rows), so that what shows follows from the rules alone: the view
// follows the newest line, keeps a place scrolled to while lines come and go above it, moves
// to the oldest line left when its own is dropped, follows again at the end or once cleared, and
// a memo that holds lines when its view first shows opens at its first line.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/core/row_model.h"
#include "toolkit/core/row_view.h"

namespace {

// A line cut into rows at each '|'.
struct TLaid {
  std::vector<std::string> Rows;
  std::size_t RowCount() const { return Rows.size(); }
};

// The memo's lines and model, as the core keeps them, and a view of Height rows over them.
class RowModel : public testing::Test {
 protected:
  static constexpr int kWidth = 80;
  static constexpr int kHeight = 3;

  void Add(const std::string& Line) {
    lines.push_back(Line);
    model.Appended();
  }
  void AddNumbered(int From, int To) {
    for (int i = From; i < To; ++i) Add(std::to_string(i));
  }
  void Drop(std::size_t Count) {
    for (std::size_t i = 0; i < Count; ++i) lines.pop_front();
    model.Dropped(Count);
  }
  void Clear() {
    lines.clear();
    model.Cleared();
  }
  tk::TRowView<TLaid>::TLayOut LayOut() {
    return [this](std::size_t Index, int, TLaid& Into) {
      ++laidOut;
      Into.Rows.clear();
      const std::string& line = lines.at(Index);
      std::size_t from = 0;
      for (std::size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1)
        Into.Rows.push_back(line.substr(from, bar - from));
      Into.Rows.push_back(line.substr(from));
    };
  }
  // The rows in view, top to bottom.
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (const auto& row : view.Rows(kWidth, kHeight, LayOut()))
      out.push_back(row.Line->Rows[row.Row]);
    return out;
  }
  void Scroll(int Delta) { view.Scroll(Delta, kWidth, kHeight, LayOut()); }

  using Rows = std::vector<std::string>;
  std::deque<std::string> lines;
  tk::TRowModel model;
  tk::TRowView<TLaid> view{model};
  std::size_t laidOut = 0;
};

TEST_F(RowModel, FollowsTheNewestLineAcrossAppendsAndDrops) {
  AddNumbered(0, 10);
  EXPECT_EQ(Shown(), (Rows{"7", "8", "9"}));
  Add("10");
  Drop(5);
  EXPECT_TRUE(model.Following());
  EXPECT_EQ(Shown(), (Rows{"8", "9", "10"}));
  EXPECT_EQ(model.Count(), 6u);
  EXPECT_EQ(model.FirstNumber(), 5u) << "a line keeps its number when those above it go";
}

TEST_F(RowModel, AScrolledPlaceStaysUntilItsLineIsDropped) {
  AddNumbered(0, 10);
  Scroll(-4);
  EXPECT_FALSE(model.Following());
  EXPECT_EQ(Shown(), (Rows{"3", "4", "5"}));
  AddNumbered(10, 12);
  EXPECT_EQ(Shown(), (Rows{"3", "4", "5"})) << "new lines do not move a reader who scrolled back";
  Drop(3);
  EXPECT_EQ(Shown(), (Rows{"3", "4", "5"})) << "nor do lines dropped above the view";
  Drop(2);
  EXPECT_EQ(Shown(), (Rows{"5", "6", "7"})) << "its line dropped, it shows the oldest left";
  EXPECT_FALSE(model.Following());
  EXPECT_EQ(model.Top().Line, model.FirstNumber());
}

TEST_F(RowModel, ScrollStopsAtEitherEndAndFollowsAgainAtTheNewest) {
  AddNumbered(0, 5);
  Scroll(-100);
  EXPECT_EQ(Shown(), (Rows{"0", "1", "2"}));
  Scroll(1);
  EXPECT_FALSE(model.Following()) << "one row short of the end";
  Scroll(1);
  EXPECT_TRUE(model.Following()) << "at the end it follows again";
  Add("5");
  EXPECT_EQ(Shown(), (Rows{"3", "4", "5"}));
  Scroll(100);
  EXPECT_EQ(Shown(), (Rows{"3", "4", "5"}));
  model.ToTop();
  EXPECT_EQ(Shown(), (Rows{"0", "1", "2"}));
  model.ToEnd();
  EXPECT_EQ(Shown(), (Rows{"3", "4", "5"}));
}

TEST_F(RowModel, ANewestLineTallerThanTheViewShowsItsLastRowsAndScrollsByRows) {
  Add("old");
  Add("a|b|c|d|e");
  EXPECT_EQ(Shown(), (Rows{"c", "d", "e"}));
  EXPECT_EQ(view.LinesWholeAtEnd(kWidth, kHeight, LayOut()), 0u);
  Scroll(-3);
  EXPECT_EQ(Shown(), (Rows{"old", "a", "b"})) << "into the line above, by rows";
  Scroll(1);
  EXPECT_EQ(Shown(), (Rows{"a", "b", "c"}));
  EXPECT_FALSE(model.Following());
  Scroll(2);
  EXPECT_TRUE(model.Following());
}

TEST_F(RowModel, ClearedFollowsAgainAndItsNewLinesAreLaidOutAnew) {
  AddNumbered(0, 6);
  model.ToTop();
  EXPECT_EQ(Shown(), (Rows{"0", "1", "2"}));
  Clear();
  EXPECT_TRUE(model.Following());
  EXPECT_TRUE(Shown().empty());
  // The same texts again, cut otherwise: what showed before the clear is no layout of theirs.
  for (const char* line : {"0|x", "1|y"}) Add(line);
  EXPECT_EQ(Shown(), (Rows{"x", "1", "y"}));
}

struct ShownCase {
  const char* what;
  int before;  // lines added before the view first shows
  int after;   // and after
  std::vector<std::string> shown;
};

TEST_F(RowModel, AViewThatFirstShowsALineOpensAtTheFirstLine) {
  const ShownCase cases[] = {
      {"empty when shown: follows what comes", 0, 5, {"2", "3", "4"}},
      {"filled before: from its first line", 5, 0, {"0", "1", "2"}},
      {"filled before, more after: still from its first line", 5, 3, {"0", "1", "2"}},
  };
  for (const ShownCase& c : cases) {
    SCOPED_TRACE(c.what);
    lines.clear();
    tk::TRowModel fresh;
    tk::TRowView<TLaid> look{fresh};
    for (int i = 0; i < c.before; ++i) lines.push_back(std::to_string(i)), fresh.Appended();
    fresh.Shown();
    for (int i = 0; i < c.after; ++i)
      lines.push_back(std::to_string(c.before + i)), fresh.Appended();
    std::vector<std::string> shown;
    for (const auto& row : look.Rows(kWidth, kHeight, LayOut()))
      shown.push_back(row.Line->Rows[row.Row]);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(RowModel, ShownAgainKeepsThePlace) {
  AddNumbered(0, 5);
  model.Shown();
  model.ToEnd();
  model.Shown();
  EXPECT_TRUE(model.Following());
  EXPECT_EQ(Shown(), (Rows{"2", "3", "4"}));
}

TEST_F(RowModel, DropsBeyondTheLinesHeldTakeOnlyThose) {
  AddNumbered(0, 3);
  model.Dropped(10);
  EXPECT_EQ(model.Count(), 0u);
  EXPECT_EQ(model.FirstNumber(), 3u);
  EXPECT_EQ(model.EndNumber(), 3u);
  lines.clear();
  Add("next");
  EXPECT_EQ(Shown(), (Rows{"next"}));
}

TEST_F(RowModel, AFloodLaysOutOnlyTheLinesInView) {
  for (int i = 0; i < 100000; ++i) {
    Add("line " + std::to_string(i));
    if (lines.size() > 1000) Drop(1);
    if (i % 997 == 0) Shown();
  }
  laidOut = 0;
  EXPECT_EQ(Shown(), (Rows{"line 99997", "line 99998", "line 99999"}));
  EXPECT_LE(laidOut, static_cast<std::size_t>(kHeight));
  laidOut = 0;
  Shown();
  EXPECT_EQ(laidOut, 0u) << "drawn again unchanged, the layouts are kept";
}

}  // namespace
