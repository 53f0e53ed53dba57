// The rows a memo's view shows of its lines, whatever draws them: wrapped at the view's width,
// from the newest line back, or from where the user scrolled to. The memo keeps the lines; the
// view only counts them and lays out the ones it shows (kept laid out while they stay in view),
// so that a line added or dropped costs the same however many lines the memo holds.
//
// TLaidOut is a line laid out at a width, default-constructible, with
//   std::size_t RowCount() const;  // at least 1: an empty line is one empty row
// The layout itself is given to each call that may need one, as a TLayOut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tk {

template <class TLaidOut>
class TRowView {
 public:
  // Lays out the line at an index of the memo's lines (0 is the oldest held) at Width.
  using TLayOut = std::function<void(std::size_t Index, int Width, TLaidOut& Into)>;

  // A line by its number since the first line ever added, which a drop does not change; and a
  // row in it.
  struct TPlace {
    uint64_t Line = 0;
    std::size_t Row = 0;
  };
  struct TRow {
    const TLaidOut* Line;
    std::size_t Row;
    uint64_t Number;  // of the line
  };

  // What happened to the lines; the memo keeps them, this counts them.
  void Appended() { ++FCount; }
  void Dropped(std::size_t Count) {
    if (Count > FCount) Count = FCount;
    FCount -= Count;
    FDropped += Count;
    // Whichever is fewer: the lines dropped, or the laid-out ones (about what was in view).
    if (Count <= FCache.size()) {
      for (uint64_t n = FDropped - Count; n < FDropped; ++n) FCache.erase(n);
    } else {
      for (auto it = FCache.begin(); it != FCache.end();)
        it = it->first < FDropped ? FCache.erase(it) : std::next(it);
    }
  }
  void Cleared() {
    Dropped(FCount);
    FCache.clear();
    FFollowing = true;
  }
  // The way lines are laid out changed (a font, wrapping on or off): each is laid out anew.
  void Relayout() { FCache.clear(); }
  std::size_t Count() const { return FCount; }
  uint64_t FirstNumber() const { return FDropped; }
  uint64_t EndNumber() const { return FDropped + FCount; }

  // The rows to show, top to bottom, at most Height of them.
  std::vector<TRow> Rows(int Width, int Height, const TLayOut& LayOut) {
    std::vector<TRow> out;
    if (Height <= 0 || FCount == 0) return Prune(), out;
    const TPlace top = TopPlace(Width, Height, LayOut);
    const auto height = static_cast<std::size_t>(Height);
    for (uint64_t n = top.Line; n < EndNumber() && out.size() < height; ++n) {
      const TLaidOut& laid = LaidOut(n, Width, LayOut);
      for (std::size_t r = n == top.Line ? top.Row : 0; r < laid.RowCount() && out.size() < height;
           ++r)
        out.push_back({&laid, r, n});
    }
    Prune();
    return out;
  }

  // The top row shown: the one that fills the view from the newest line, or the user's place.
  TPlace TopPlace(int Width, int Height, const TLayOut& LayOut) {
    if (!FFollowing && FTop.Line < FirstNumber()) FTop = {FirstNumber(), 0};
    return FFollowing ? BottomTop(Width, Height, LayOut) : FTop;
  }

  // How many of the newest lines show whole when the view follows (none when the newest is
  // taller than the view). Lays out only those lines and the one above them.
  std::size_t LinesWholeAtEnd(int Width, int Height, const TLayOut& LayOut) {
    std::size_t rows = 0, lines = 0;
    for (uint64_t n = EndNumber(); n > FirstNumber(); ++lines) {
      rows += LaidOut(--n, Width, LayOut).RowCount();
      if (rows > static_cast<std::size_t>(Height)) break;
    }
    return lines;
  }

  // Moves the view by Delta rows (up is negative); the newest line is followed again once the
  // view reaches it.
  void Scroll(int Delta, int Width, int Height, const TLayOut& LayOut) {
    if (FCount == 0) return;
    TPlace at = FFollowing ? BottomTop(Width, Height, LayOut) : FTop;
    if (at.Line < FirstNumber()) at = {FirstNumber(), 0};
    for (; Delta < 0; ++Delta) {
      if (at.Row > 0) {
        --at.Row;
      } else if (at.Line > FirstNumber()) {
        --at.Line;
        at.Row = LaidOut(at.Line, Width, LayOut).RowCount() - 1;
      } else {
        break;
      }
    }
    const TPlace bottom = BottomTop(Width, Height, LayOut);
    for (; Delta > 0; --Delta) {
      if (!Before(at, bottom)) break;
      if (at.Row + 1 < LaidOut(at.Line, Width, LayOut).RowCount()) {
        ++at.Row;
      } else {
        ++at.Line;
        at.Row = 0;
      }
    }
    FFollowing = !Before(at, bottom);
    FTop = at;
    Prune();
  }

  // The view from the first row of a line on (clamped to the lines held); it stops following.
  void ToLine(uint64_t Number) {
    if (Number < FirstNumber()) Number = FirstNumber();
    FFollowing = false;
    FTop = {Number, 0};
  }
  void ToTop() { ToLine(FirstNumber()); }
  void ToEnd() { FFollowing = true; }
  // The number the next line added gets: the newest line's plus one.
  uint64_t NextNumber() const { return FDropped + FCount; }
  bool Following() const { return FFollowing; }

 private:
  static bool Before(const TPlace& A, const TPlace& B) {
    return A.Line < B.Line || (A.Line == B.Line && A.Row < B.Row);
  }

  const TLaidOut& LaidOut(uint64_t Number, int Width, const TLayOut& LayOut) {
    if (Width != FWidth) {
      FCache.clear();
      FWidth = Width;
    }
    FUsed.insert(Number);
    auto found = FCache.find(Number);
    if (found != FCache.end()) return found->second;
    // Laid out before it joins the cache, so that a layout that throws leaves no half of one.
    TLaidOut laid;
    LayOut(static_cast<std::size_t>(Number - FirstNumber()), Width, laid);
    return FCache.emplace(Number, std::move(laid)).first->second;
  }

  // The top row when the view follows the newest line.
  TPlace BottomTop(int Width, int Height, const TLayOut& LayOut) {
    std::size_t rows = 0;
    for (uint64_t n = EndNumber(); n > FirstNumber();) {
      --n;
      rows += LaidOut(n, Width, LayOut).RowCount();
      if (rows >= static_cast<std::size_t>(Height))
        return {n, rows - static_cast<std::size_t>(Height)};
    }
    return {FirstNumber(), 0};
  }

  // Forgets the layouts that the last view did not use; keeps what it used, and a little more
  // while the cache is small.
  void Prune() {
    if (FCache.size() > 2 * FUsed.size() + 64) {
      for (auto it = FCache.begin(); it != FCache.end();)
        it = FUsed.count(it->first) ? std::next(it) : FCache.erase(it);
    }
    FUsed.clear();
  }

  std::size_t FCount = 0;
  uint64_t FDropped = 0;  // lines gone before the first one held
  bool FFollowing = true;
  TPlace FTop;
  int FWidth = 0;
  std::unordered_map<uint64_t, TLaidOut> FCache;
  std::unordered_set<uint64_t> FUsed;
};

}  // namespace tk
