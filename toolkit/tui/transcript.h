// The rows a memo shows of its lines: wrapped at the memo's width, from the newest line back,
// or from where the user scrolled to. Only the lines in view are laid out (and kept laid out
// while in view), so drawing costs the same however many lines the memo holds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/tui/cells.h"

namespace tk::tui {

class TTranscript {
 public:
  // The line at an index of the memo's lines (0 is the oldest it holds).
  using TLineAt = std::function<const std::string&(std::size_t Index)>;

  // What happened to the lines; the memo keeps them, this counts them.
  void Appended() { ++FCount; }
  void Dropped(std::size_t Count);
  void Cleared();
  std::size_t Count() const { return FCount; }

  struct TLaidOut {
    std::u32string Text;
    std::vector<TCluster> Clusters;
    std::vector<uint32_t> Rows;  // first cluster of each row
  };
  struct TRow {
    const TLaidOut* Line;
    std::size_t Row;
  };
  // The rows to show, top to bottom, at most Height of them.
  std::vector<TRow> Rows(int Width, int Height, const TLineAt& Line);

  // Moves the view by Delta rows (up is negative); the newest line is followed again once the
  // view reaches it.
  void Scroll(int Delta, int Width, int Height, const TLineAt& Line);
  void ToTop();
  void ToEnd() { FFollowing = true; }
  bool Following() const { return FFollowing; }

 private:
  // The place of a row: the line by its number since the first line ever added, the row in it.
  struct TPlace {
    uint64_t Line = 0;
    std::size_t Row = 0;
  };
  const TLaidOut& LaidOut(uint64_t Number, int Width, const TLineAt& Line);
  // The top row when the view follows the newest line.
  TPlace BottomTop(int Width, int Height, const TLineAt& Line);
  // Forgets the layouts that the last view did not use.
  void Prune();
  uint64_t FirstNumber() const { return FDropped; }
  uint64_t EndNumber() const { return FDropped + FCount; }

  std::size_t FCount = 0;
  uint64_t FDropped = 0;  // lines gone before the first one held
  bool FFollowing = true;
  TPlace FTop;
  int FWidth = 0;
  std::unordered_map<uint64_t, TLaidOut> FCache;
  std::unordered_map<uint64_t, bool> FUsed;
};

}  // namespace tk::tui
