// Standard error while the screen is up: whatever writes there (a library, a thread of Qt's)
// would land on the screen being drawn. It waits in a file of its own instead, and goes to the
// real standard error once the terminal is back as it was.
#pragma once

#include <cstddef>

namespace tk::tui {

class TErrorHold {
 public:
  TErrorHold() = default;
  ~TErrorHold() { Release(); }
  TErrorHold(const TErrorHold&) = delete;
  TErrorHold& operator=(const TErrorHold&) = delete;

  // Takes standard error over while it is a terminal (elsewhere, a file or a pipe, nothing is
  // drawn on). Does nothing while it holds already.
  void Hold();
  // Puts standard error back and writes there what waited (its last kMostKept bytes). Safe to
  // call when nothing is held, and from a terminate handler.
  void Release();

  static constexpr std::size_t kMostKept = 1 << 20;

 private:
  int FSaved = -1;  // the real standard error while held
  int FFile = -1;   // what was written meanwhile
};

}  // namespace tk::tui
