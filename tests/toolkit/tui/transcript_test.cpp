// The rows a memo shows: the newest in view, wrapping, scrolling back and forth, the oldest
// lines dropping, and that drawing lays out only what is in view.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "toolkit/tui/transcript.h"

namespace {

using tk::tui::TTranscript;

// The memo's lines, as the core keeps them, and how often the view asked for one.
struct Lines {
  std::deque<std::string> held;
  std::size_t asked = 0;
  tk::TRowModel rows;  // as the core counts the lines
  TTranscript view{rows};

  void Add(const std::string& s) {
    held.push_back(s);
    rows.Appended();
  }
  void DropOldest(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) held.pop_front();
    rows.Dropped(n);
  }
  TTranscript::TLineAt At() {
    return [this](std::size_t i) -> const std::string& {
      ++asked;
      return held.at(i);
    };
  }
  std::vector<std::string> Rows(int width, int height) {
    std::vector<std::string> out;
    for (const auto& row : view.Rows(width, height, At())) {
      const auto& line = *row.Line;
      const std::size_t end =
          row.Row + 1 < line.Rows.size() ? line.Rows[row.Row + 1] : line.Clusters.size();
      std::string text;
      for (std::size_t k = line.Rows[row.Row]; k < end; ++k)
        text += static_cast<char>(line.Text[line.Clusters[k].Begin]);
      out.push_back(text);
    }
    return out;
  }
};

TEST(Transcript, FollowsTheNewestLine) {
  Lines l;
  for (int i = 0; i < 10; ++i) l.Add("line " + std::to_string(i));
  EXPECT_EQ(l.Rows(20, 3), (std::vector<std::string>{"line 7", "line 8", "line 9"}));
  l.Add("line 10");
  EXPECT_EQ(l.Rows(20, 3), (std::vector<std::string>{"line 8", "line 9", "line 10"}));
}

TEST(Transcript, WrapsAtTheWidthAndCountsWrappedRows) {
  Lines l;
  l.Add("one");
  l.Add("aaaa bbbb cccc");
  EXPECT_EQ(l.Rows(5, 3), (std::vector<std::string>{"aaaa ", "bbbb ", "cccc"}));
  EXPECT_EQ(l.Rows(5, 4), (std::vector<std::string>{"one", "aaaa ", "bbbb ", "cccc"}));
  // A new width lays out anew.
  EXPECT_EQ(l.Rows(20, 2), (std::vector<std::string>{"one", "aaaa bbbb cccc"}));
}

TEST(Transcript, ScrolledBackStaysWhileLinesArriveAndFollowsAgainAtTheEnd) {
  Lines l;
  for (int i = 0; i < 10; ++i) l.Add(std::to_string(i));
  l.view.Scroll(-2, 10, 3, l.At());  // PageUp of a 3-row memo
  EXPECT_FALSE(l.rows.Following());
  EXPECT_EQ(l.Rows(10, 3), (std::vector<std::string>{"5", "6", "7"}));
  l.Add("10");
  EXPECT_EQ(l.Rows(10, 3), (std::vector<std::string>{"5", "6", "7"}));
  l.view.Scroll(2, 10, 3, l.At());
  EXPECT_EQ(l.Rows(10, 3), (std::vector<std::string>{"7", "8", "9"}));
  l.view.Scroll(2, 10, 3, l.At());  // PageDown reaches the end
  EXPECT_TRUE(l.rows.Following());
  l.Add("11");
  EXPECT_EQ(l.Rows(10, 3), (std::vector<std::string>{"9", "10", "11"}));
}

TEST(Transcript, ScrollStopsAtTheFirstLine) {
  Lines l;
  for (int i = 0; i < 5; ++i) l.Add(std::to_string(i));
  l.view.Scroll(-100, 10, 2, l.At());
  EXPECT_EQ(l.Rows(10, 2), (std::vector<std::string>{"0", "1"}));
  l.rows.ToEnd();
  EXPECT_EQ(l.Rows(10, 2), (std::vector<std::string>{"3", "4"}));
}

TEST(Transcript, LinesDroppedUnderAScrolledViewMoveItToTheOldestLeft) {
  Lines l;
  for (int i = 0; i < 6; ++i) l.Add(std::to_string(i));
  l.rows.ToTop();
  EXPECT_EQ(l.Rows(10, 2), (std::vector<std::string>{"0", "1"}));
  l.DropOldest(3);
  EXPECT_EQ(l.Rows(10, 2), (std::vector<std::string>{"3", "4"}));
  l.rows.Cleared();
  l.held.clear();
  EXPECT_TRUE(l.Rows(10, 2).empty());
  EXPECT_TRUE(l.rows.Following());
}

TEST(Transcript, DrawingAsksOnlyForTheLinesInView) {
  Lines l;
  for (int i = 0; i < 100000; ++i) l.Add("a line of the transcript number " + std::to_string(i));
  l.Rows(80, 20);
  EXPECT_LE(l.asked, 20u);
  // Drawn again unchanged, the layouts are kept.
  l.asked = 0;
  l.Rows(80, 20);
  EXPECT_EQ(l.asked, 0u);
  // A page back lays out a page more.
  l.view.Scroll(-19, 80, 20, l.At());
  l.Rows(80, 20);
  EXPECT_LE(l.asked, 20u);
}

}  // namespace
