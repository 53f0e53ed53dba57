// The rows a memo's view shows of its lines, whatever draws them: wrapped at the view's width,
// from the newest line back, or from where the user scrolled to, as the memo's row model
// (toolkit/core/row_model.h) says. The memo keeps the lines and the core counts them; a face
// keeps one of these per view, with the lines that it laid out (kept while they stay in view),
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

#include "toolkit/core/row_model.h"

namespace tk {

template <class TLaidOut>
class TRowView {
 public:
  // Lays out the line at an index of the memo's lines (0 is the oldest held) at Width.
  using TLayOut = std::function<void(std::size_t Index, int Width, TLaidOut& Into)>;
  using TPlace = TRowPlace;
  struct TRow {
    const TLaidOut* Line;
    std::size_t Row;
    uint64_t Number;  // of the line
  };

  explicit TRowView(TRowModel& Model) : FModel(Model) {}

  // The way lines are laid out changed (a font, wrapping on or off): each is laid out anew.
  void Relayout() { FCache.clear(); }

  // The rows to show, top to bottom, at most Height of them.
  std::vector<TRow> Rows(int Width, int Height, const TLayOut& LayOut) {
    std::vector<TRow> out;
    if (Height <= 0 || FModel.Count() == 0) return Prune(), out;
    const TPlace top = TopPlace(Width, Height, LayOut);
    const auto height = static_cast<std::size_t>(Height);
    for (uint64_t n = top.Line; n < FModel.EndNumber() && out.size() < height; ++n) {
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
    return FModel.Following() ? BottomTop(Width, Height, LayOut) : FModel.Top();
  }

  // How many of the newest lines show whole when the view follows (none when the newest is
  // taller than the view). Lays out only those lines and the one above them.
  std::size_t LinesWholeAtEnd(int Width, int Height, const TLayOut& LayOut) {
    std::size_t rows = 0, lines = 0;
    for (uint64_t n = FModel.EndNumber(); n > FModel.FirstNumber(); ++lines) {
      rows += LaidOut(--n, Width, LayOut).RowCount();
      if (rows > static_cast<std::size_t>(Height)) break;
    }
    return lines;
  }

  // Moves the view by Delta rows (up is negative); the newest line is followed again once the
  // view reaches it.
  void Scroll(int Delta, int Width, int Height, const TLayOut& LayOut) {
    if (FModel.Count() == 0) return;
    const uint64_t first = FModel.FirstNumber();
    TPlace at = TopPlace(Width, Height, LayOut);
    for (; Delta < 0; ++Delta) {
      if (at.Row > 0) {
        --at.Row;
      } else if (at.Line > first) {
        --at.Line;
        at.Row = LaidOut(at.Line, Width, LayOut).RowCount() - 1;
      } else {
        break;
      }
    }
    const TPlace bottom = BottomTop(Width, Height, LayOut);
    for (; Delta > 0; --Delta) {
      if (!(at < bottom)) break;
      if (at.Row + 1 < LaidOut(at.Line, Width, LayOut).RowCount()) {
        ++at.Row;
      } else {
        ++at.Line;
        at.Row = 0;
      }
    }
    FModel.ScrolledTo(at, !(at < bottom));
    Prune();
  }

  // Whether Row is the newest line's last row.
  bool IsLastRow(const TRow& Row) const {
    return Row.Number + 1 == FModel.EndNumber() && Row.Row + 1 == Row.Line->RowCount();
  }

 private:
  const TLaidOut& LaidOut(uint64_t Number, int Width, const TLayOut& LayOut) {
    if (Width != FWidth) {
      FCache.clear();
      FWidth = Width;
    }
    ForgetDropped();
    FUsed.insert(Number);
    auto found = FCache.find(Number);
    if (found != FCache.end()) return found->second;
    // Laid out before it joins the cache, so that a layout that throws leaves no half of one.
    TLaidOut laid;
    LayOut(static_cast<std::size_t>(Number - FModel.FirstNumber()), Width, laid);
    return FCache.emplace(Number, std::move(laid)).first->second;
  }

  // Lets go of the layouts of the lines dropped since the last look (a line's number is never
  // given again, so the others stay good): whichever is fewer, the lines dropped or the layouts
  // kept (about what was in view).
  void ForgetDropped() {
    const uint64_t first = FModel.FirstNumber();
    if (first == FFirstSeen) return;
    if (first - FFirstSeen <= FCache.size()) {
      for (uint64_t n = FFirstSeen; n < first; ++n) FCache.erase(n);
    } else {
      for (auto it = FCache.begin(); it != FCache.end();)
        it = it->first < first ? FCache.erase(it) : std::next(it);
    }
    FFirstSeen = first;
  }

  // The top row when the view follows the newest line.
  TPlace BottomTop(int Width, int Height, const TLayOut& LayOut) {
    std::size_t rows = 0;
    for (uint64_t n = FModel.EndNumber(); n > FModel.FirstNumber();) {
      --n;
      rows += LaidOut(n, Width, LayOut).RowCount();
      if (rows >= static_cast<std::size_t>(Height))
        return {n, rows - static_cast<std::size_t>(Height)};
    }
    return {FModel.FirstNumber(), 0};
  }

  // Forgets the layouts that the last view did not use; keeps what it used, and a little more
  // while the cache is small.
  void Prune() {
    ForgetDropped();
    if (FCache.size() > 2 * FUsed.size() + 64) {
      for (auto it = FCache.begin(); it != FCache.end();)
        it = FUsed.count(it->first) ? std::next(it) : FCache.erase(it);
    }
    FUsed.clear();
  }

  TRowModel& FModel;
  uint64_t FFirstSeen = 0;  // the model's first number when the cache last looked
  int FWidth = 0;
  std::unordered_map<uint64_t, TLaidOut> FCache;
  std::unordered_set<uint64_t> FUsed;
};

}  // namespace tk
