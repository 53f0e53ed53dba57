/*
 * Groups text into display clusters by wcwidth: each character that has a width starts a cluster,
 * and zero-width marks join the one before. ClusterText turns a cluster back into the wide
 * characters that ncurses puts in one cell, putting in U+FFFD or a base space where needed.
 */
#include "toolkit/tui/cells.h"

#include <cwchar>

namespace tk::tui {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

int WidthOf(char32_t C) {
  return ::wcwidth(static_cast<wchar_t>(C));
}

}  // namespace

std::vector<TCluster> Clusters(std::u32string_view Text) {
  std::vector<TCluster> out;
  out.reserve(Text.size());
  for (uint32_t i = 0; i < Text.size(); ++i) {
    const int width = WidthOf(Text[i]);
    // A zero-width mark extends the previous cluster; at the very start there is none, so it opens
    // a one-cell cluster of its own.
    if (width == 0 && !out.empty()) {
      ++out.back().Length;
      continue;
    }
    out.push_back({i, 1, static_cast<uint8_t>(width == 2 ? 2 : 1)});
  }
  return out;
}

int CellWidth(const std::vector<TCluster>& Clusters) {
  int cells = 0;
  for (const TCluster& c : Clusters) cells += c.Width;
  return cells;
}

std::wstring ClusterText(std::u32string_view Text, const TCluster& Cluster, std::size_t Max) {
  std::wstring out;
  for (uint32_t k = 0; k < Cluster.Length && out.size() < Max; ++k) {
    const char32_t c = Text[Cluster.Begin + k];
    const int width = WidthOf(c);
    if (width < 0) {
      out.push_back(static_cast<wchar_t>(kReplacement));
    } else {
      // A mark that begins the text has no base: it is shown on a space of its own.
      if (k == 0 && width == 0) out.push_back(L' ');
      if (out.size() < Max) out.push_back(static_cast<wchar_t>(c));
    }
  }
  return out;
}

}  // namespace tk::tui
