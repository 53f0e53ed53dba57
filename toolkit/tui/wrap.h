// Breaking a line of clusters into rows of a given width.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "toolkit/tui/cells.h"

namespace tk::tui {

// The index of the first cluster of every row; an empty line still has one row. A row breaks
// after the last space that lets the next word begin a row of its own; a word longer than a
// row breaks where the row ends. A wide cluster that does not fit in a row's last cell begins
// the next row.
std::vector<uint32_t> WrapRows(std::u32string_view Text, const std::vector<TCluster>& Clusters,
                               int Width);

}  // namespace tk::tui
