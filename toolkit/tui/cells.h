// Text as terminal cells: which characters share a cell and how wide each group is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tk::tui {

// One thing drawn in the terminal: a base character with the combining marks that follow it,
// one or two cells wide (CJK and other wide characters take two).
struct TCluster {
  uint32_t Begin = 0;   // index of the base character in the text
  uint16_t Length = 0;  // characters: the base and its marks
  uint8_t Width = 1;    // cells
};

// Splits Text into clusters. A mark with nothing before it to sit on stands alone in a cell of
// its own; a character the terminal cannot show counts as one cell (it is drawn as U+FFFD).
// Needs a UTF-8 locale (setlocale) for the widths.
std::vector<TCluster> Clusters(std::u32string_view Text);

// The cells that the clusters take side by side.
int CellWidth(const std::vector<TCluster>& Clusters);

// How a cluster is drawn: its characters as wchar_t, at most Max of them (ncurses holds a base
// and a few marks per cell); a character the terminal cannot show becomes U+FFFD, a lone mark
// sits on a space.
std::wstring ClusterText(std::u32string_view Text, const TCluster& Cluster, std::size_t Max);

}  // namespace tk::tui
