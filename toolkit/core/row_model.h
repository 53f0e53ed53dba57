// A memo's row model, which the core keeps beside the memo's lines: which lines are held (counted,
// never copied), and what of them the view shows: the newest line, or the place the user
// scrolled to. Its rules hold for every face: a memo that holds lines when its view first shows
// opens at its first line; a place whose line is dropped moves to the oldest line left; a cleared
// memo follows the newest line again. A face lays the lines out and finds the rows to show with
// toolkit/core/row_view.h, which reads and moves this model.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tk {

// A row of the view: a line by its number since the first line ever added (a drop or a clear
// does not change it), and a row of that line as laid out.
struct TRowPlace {
  uint64_t Line = 0;
  std::size_t Row = 0;
  friend bool operator<(const TRowPlace& A, const TRowPlace& B) {
    return A.Line < B.Line || (A.Line == B.Line && A.Row < B.Row);
  }
};

class TRowModel {
 public:
  // What happened to the memo's lines.
  void Appended() { ++FCount; }
  void Dropped(std::size_t Count) {
    if (Count > FCount) Count = FCount;
    FCount -= Count;
    FDropped += Count;
    if (FTop.Line < FDropped) FTop = {FDropped, 0};
  }
  void Cleared() {
    Dropped(FCount);
    FFollowing = true;
  }

  // The lines held are numbered from FirstNumber up to, not including, EndNumber: a line's index
  // in the memo's lines is its number less FirstNumber.
  std::size_t Count() const { return FCount; }
  uint64_t FirstNumber() const { return FDropped; }
  uint64_t EndNumber() const { return FDropped + FCount; }

  // The view follows the newest line (the rows that fill it from the bottom), or shows the rows
  // from Top() down.
  bool Following() const { return FFollowing; }
  TRowPlace Top() const { return FTop; }

  // The view from the first row of a line on (held: clamped to the first); it stops following.
  void ToLine(uint64_t Number) { ScrolledTo({Number, 0}, false); }
  void ToTop() { ToLine(FirstNumber()); }
  void ToEnd() { FFollowing = true; }
  // The view from At on, or following the newest line again (AtEnd: At is where the newest
  // lines fill the view, or below).
  void ScrolledTo(TRowPlace At, bool AtEnd) {
    FTop = At.Line < FirstNumber() ? TRowPlace{FirstNumber(), 0} : At;
    FFollowing = AtEnd;
  }

  // The view shows: the first time, a memo that holds lines opens at its first line (a text
  // that comes with its form reads from the start); later it keeps its place.
  void Shown() {
    if (!FShown && FCount > 0) ToTop();
    FShown = true;
  }

 private:
  std::size_t FCount = 0;
  uint64_t FDropped = 0;  // lines gone before the first one held
  bool FFollowing = true;
  TRowPlace FTop;  // while not following; never before the first line held
  bool FShown = false;
};

}  // namespace tk
