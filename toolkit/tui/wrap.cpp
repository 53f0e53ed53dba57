#include "toolkit/tui/wrap.h"

namespace tk::tui {

std::vector<uint32_t> WrapRows(std::u32string_view Text, const std::vector<TCluster>& Clusters,
                               int Width) {
  std::vector<uint32_t> rows{0};
  if (Width < 2) Width = 2;  // room for one wide character
  const auto count = static_cast<uint32_t>(Clusters.size());
  uint32_t start = 0;
  int used = 0;
  // The cluster after the row's last space, where the row may break to keep a word whole.
  uint32_t afterSpace = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const TCluster& c = Clusters[i];
    if (used + c.Width > Width) {
      uint32_t next = afterSpace > start && afterSpace <= i ? afterSpace : i;
      used = 0;
      for (uint32_t k = next; k < i; ++k) used += Clusters[k].Width;
      // The word's head and a wide character after it may still not fit together.
      if (used + c.Width > Width) next = i, used = 0;
      rows.push_back(next);
      start = next;
      afterSpace = start;
    }
    used += c.Width;
    if (Text[c.Begin] == U' ') afterSpace = i + 1;
  }
  return rows;
}

}  // namespace tk::tui
