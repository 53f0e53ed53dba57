#include "toolkit/tui/transcript.h"

#include "toolkit/textcodec.h"
#include "toolkit/tui/wrap.h"

namespace tk::tui {

void TTranscript::Dropped(std::size_t Count) {
  if (Count > FCount) Count = FCount;
  FCount -= Count;
  FDropped += Count;
  for (uint64_t n = FDropped - Count; n < FDropped; ++n) FCache.erase(n);
}

void TTranscript::Cleared() {
  Dropped(FCount);
  FCache.clear();
  FFollowing = true;
}

void TTranscript::ToTop() {
  FFollowing = false;
  FTop = {FirstNumber(), 0};
}

const TTranscript::TLaidOut& TTranscript::LaidOut(uint64_t Number, int Width, const TLineAt& Line) {
  if (Width != FWidth) {
    FCache.clear();
    FWidth = Width;
  }
  FUsed[Number] = true;
  auto found = FCache.find(Number);
  if (found != FCache.end()) return found->second;
  TLaidOut& laid = FCache[Number];
  laid.Text = ShownLine(Line(static_cast<std::size_t>(Number - FirstNumber())));
  laid.Clusters = Clusters(laid.Text);
  laid.Rows = WrapRows(laid.Text, laid.Clusters, Width);
  return laid;
}

void TTranscript::Prune() {
  // Keeps what the view uses, and a little more while the cache is small.
  if (FCache.size() > 2 * FUsed.size() + 64) {
    for (auto it = FCache.begin(); it != FCache.end();)
      it = FUsed.count(it->first) ? std::next(it) : FCache.erase(it);
  }
  FUsed.clear();
}

TTranscript::TPlace TTranscript::BottomTop(int Width, int Height, const TLineAt& Line) {
  std::size_t rows = 0;
  for (uint64_t n = EndNumber(); n > FirstNumber();) {
    --n;
    const std::size_t count = LaidOut(n, Width, Line).Rows.size();
    rows += count;
    if (rows >= static_cast<std::size_t>(Height))
      return {n, rows - static_cast<std::size_t>(Height)};
  }
  return {FirstNumber(), 0};
}

std::vector<TTranscript::TRow> TTranscript::Rows(int Width, int Height, const TLineAt& Line) {
  std::vector<TRow> out;
  if (Height <= 0 || FCount == 0) return Prune(), out;
  if (!FFollowing && FTop.Line < FirstNumber()) FTop = {FirstNumber(), 0};
  TPlace top = FFollowing ? BottomTop(Width, Height, Line) : FTop;
  for (uint64_t n = top.Line; n < EndNumber() && out.size() < static_cast<std::size_t>(Height);
       ++n) {
    const TLaidOut& laid = LaidOut(n, Width, Line);
    for (std::size_t r = n == top.Line ? top.Row : 0;
         r < laid.Rows.size() && out.size() < static_cast<std::size_t>(Height); ++r)
      out.push_back({&laid, r});
  }
  Prune();
  return out;
}

void TTranscript::Scroll(int Delta, int Width, int Height, const TLineAt& Line) {
  if (FCount == 0) return;
  TPlace at = FFollowing ? BottomTop(Width, Height, Line) : FTop;
  if (at.Line < FirstNumber()) at = {FirstNumber(), 0};
  for (; Delta < 0; ++Delta) {
    if (at.Row > 0) {
      --at.Row;
    } else if (at.Line > FirstNumber()) {
      --at.Line;
      at.Row = LaidOut(at.Line, Width, Line).Rows.size() - 1;
    } else {
      break;
    }
  }
  const TPlace bottom = BottomTop(Width, Height, Line);
  for (; Delta > 0; --Delta) {
    if (at.Line > bottom.Line || (at.Line == bottom.Line && at.Row >= bottom.Row)) break;
    if (at.Row + 1 < LaidOut(at.Line, Width, Line).Rows.size()) {
      ++at.Row;
    } else {
      ++at.Line;
      at.Row = 0;
    }
  }
  FFollowing = at.Line > bottom.Line || (at.Line == bottom.Line && at.Row >= bottom.Row);
  FTop = at;
  Prune();
}

}  // namespace tk::tui
