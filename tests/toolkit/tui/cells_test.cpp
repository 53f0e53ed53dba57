// Text as cells: which characters share a cell, how wide each is, where rows break, what a
// caption's access key is, and where designed pixels fall.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/tui/access_key.h"
#include "toolkit/tui/cells.h"
#include "toolkit/tui/geometry.h"
#include "toolkit/tui/wrap.h"

namespace {

using tk::tui::Clusters;
using tk::tui::TCluster;

struct ClusterCase {
  const char* name;
  std::u32string text;
  std::vector<std::pair<uint16_t, uint8_t>> clusters;  // length, width
};

TEST(Cells, ClustersTakeTheirCells) {
  const ClusterCase cases[] = {
      {"ascii", U"ab", {{1, 1}, {1, 1}}},
      {"precomposed accent", U"\u00e9t\u00e9", {{1, 1}, {1, 1}, {1, 1}}},
      {"combining accent joins its base", U"e\u0301t", {{2, 1}, {1, 1}}},
      {"two marks on one base", U"a\u0301\u0323", {{3, 1}}},
      {"wide characters take two cells", U"\u4e2d\u6587x", {{1, 2}, {1, 2}, {1, 1}}},
      {"a mark with no base stands alone", U"\u0301a", {{1, 1}, {1, 1}}},
      {"empty", U"", {}},
  };
  for (const ClusterCase& c : cases) {
    // Each case's cluster count is asserted before indexing, so a short result stops that case
    // instead of reading past got.
    const std::vector<TCluster> got = Clusters(c.text);
    ASSERT_EQ(got.size(), c.clusters.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Length, c.clusters[i].first) << c.name << " #" << i;
      EXPECT_EQ(got[i].Width, c.clusters[i].second) << c.name << " #" << i;
    }
  }
}

TEST(Cells, ClusterTextDrawsMarksOnTheirBase) {
  // The text opens with a mark that has no base, so it forms its own cluster, as the "a mark with
  // no base" case expects.
  const std::u32string text = U"\u0301e\u0301";
  const std::vector<TCluster> clusters = Clusters(text);
  ASSERT_EQ(clusters.size(), 2u);
  // A lone mark is drawn over a space, so the terminal still has a base cell to put it on.
  EXPECT_EQ(tk::tui::ClusterText(text, clusters[0], 4), L" \u0301");
  EXPECT_EQ(tk::tui::ClusterText(text, clusters[1], 4), L"e\u0301");
}

// Each row as the text it shows.
std::vector<std::u32string> Wrapped(const std::u32string& text, int width) {
  // Returns the text of each row so that the cases can compare strings, not cluster indices.
  const std::vector<TCluster> clusters = Clusters(text);
  // Holds the index of each row's first cluster; with "hello world" at width 8 these are 0 and 6.
  const std::vector<uint32_t> rows = tk::tui::WrapRows(text, clusters, width);
  std::vector<std::u32string> out;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // A row runs up to where the next row starts, and the last row runs to the end; for empty text
    // the single row spans 0 to 0 and gives "".
    const std::size_t end = r + 1 < rows.size() ? rows[r + 1] : clusters.size();
    std::u32string row;
    for (std::size_t k = rows[r]; k < end; ++k)
      row += text.substr(clusters[k].Begin, clusters[k].Length);
    out.push_back(row);
  }
  return out;
}

TEST(Cells, RowsBreakBetweenWordsAndWithinLongOnes) {
  const struct {
    const char* name;
    std::u32string text;
    int width;
    std::vector<std::u32string> rows;
  } cases[] = {
      {"fits", U"hello", 10, {U"hello"}},
      {"empty line has a row", U"", 10, {U""}},
      {"breaks after a space", U"hello world", 8, {U"hello ", U"world"}},
      {"long word breaks at the edge", U"abcdefghij", 4, {U"abcd", U"efgh", U"ij"}},
      {"wide character moves to the next row", U"abc\u4e2d", 4, {U"abc", U"\u4e2d"}},
      {"marks stay with their base", U"abce\u0301f", 4, {U"abce\u0301", U"f"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Wrapped(c.text, c.width), c.rows) << c.name;
}

// Each case gives the caption as written, the text shown, the index of the marked character in
// that text (npos when none) and the key in lower case.
TEST(Cells, CaptionsMarkTheirAccessKey) {
  const struct {
    const char* caption;
    std::u32string text;
    std::size_t marked;
    char32_t key;
  } cases[] = {
      {"&Mode", U"Mode", 0, U'm'},
      {"Secure peers &only", U"Secure peers only", 13, U'o'},
      {"Fish && &Chips", U"Fish & Chips", 7, U'c'},
      {"Plain", U"Plain", tk::tui::TAccessCaption::npos, 0},
  };
  for (const auto& c : cases) {
    const tk::tui::TAccessCaption parsed = tk::tui::ParseCaption(c.caption);
    EXPECT_EQ(parsed.Text, c.text) << c.caption;
    EXPECT_EQ(parsed.Marked, c.marked) << c.caption;
    EXPECT_EQ(parsed.Key, c.key) << c.caption;
  }
  // The caption's key is stored as 'm', yet 'M' is still accepted.
  EXPECT_TRUE(tk::tui::IsAccessKey(tk::tui::ParseCaption("&Mode"), U'M'));
  // A caption without "&" has no access key, even for its first letter.
  EXPECT_FALSE(tk::tui::IsAccessKey(tk::tui::ParseCaption("Plain"), U'P'));
}

TEST(Cells, DesignedEdgesRoundToTheNearestCell) {
  // The setup dialog's edits (top 32, height 21) and the check box (204, 17) take one row.
  const struct {
    tk::ws::TRect px;
    tk::tui::TCellRect cells;
  } cases[] = {
      {{24, 32, 121, 21}, {5, 2, 27, 1}},
      {{24, 204, 121, 17}, {5, 13, 27, 1}},
      {{88, 232, 75, 25}, {20, 15, 16, 1}},
      {{0, 0, 453, 2}, {0, 0, 101, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(tk::tui::CellsOf(c.px, 0, 0), c.cells);
  // Non-zero second and third arguments change where the same pixels land.
  EXPECT_EQ(tk::tui::CellsOf({9, 16, 9, 16}, 10, 5), (tk::tui::TCellRect{12, 6, 2, 1}));
}

}  // namespace
