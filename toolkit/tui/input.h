// What the terminal reports, as the toolkit's keys: get_wch's results made into key presses,
// mouse reports, focus changes and resizes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/keys.h"
#include "toolkit/tui/curses.h"

namespace tk::tui {

// The codes that define_key gives the xterm focus reports "\033[I" and "\033[O".
inline constexpr int kKeyFocusIn = KEY_MAX + 1;
inline constexpr int kKeyFocusOut = KEY_MAX + 2;

struct TInput {
  enum class TKind : uint8_t { Key, Mouse, FocusIn, FocusOut, Resize };
  TKind Kind = TKind::Key;
  // Key: the virtual key, the modifiers, and the character of the key (0 for none); with Alt
  // or Ctrl it types nothing.
  TKey Key = 0;
  TShiftState Shift = 0;
  char32_t Char = 0;
  // Mouse: the cell, and what happened there.
  enum class TMouse : uint8_t { Click, WheelUp, WheelDown };
  TMouse Mouse = TMouse::Click;
  int X = 0;
  int Y = 0;
};

// Turns get_wch's results into input, one at a time. Terminals send Alt+key as Esc and the key
// in one write: an Esc with more input right behind it is no key of its own, it gives the next
// key Alt. An Esc on its own waits a moment (kEscapeWaitMs): a key typed within it takes Alt,
// as a user types Alt+key on a terminal that sends none; a second Esc is Esc at once; else the
// Esc is Esc when the wait is over (Expire). An escape sequence that the terminal's description
// does not name (Esc [ ... or Esc O and a letter, read in one go) is taken as the key it is
// where it is a common one, and swallowed whole where not: it never types its characters.
class TKeyDecoder {
 public:
  static constexpr long kEscapeWaitMs = 400;

  // Status and value as get_wch returned them (OK with a character, KEY_CODE_YES with a key
  // code); Mouse is what getmouse reported for KEY_MOUSE. NowMs is any monotonic clock in
  // milliseconds. More tells that further input was read in the same go. Nothing comes back for
  // what stands for no input (an unknown mouse report, an Esc that prefixes the next key, a
  // sequence under way or swallowed). Call Expire first.
  std::optional<TInput> Feed(int Status, wint_t Value, long NowMs, bool More,
                             const MEVENT* Mouse = nullptr);

  // The Esc that waited, once its wait is over at NowMs.
  std::optional<TInput> Expire(long NowMs);
  // Since when an Esc waits, if one does.
  std::optional<long> EscapeWaiting() const { return FEscapeAt; }

 private:
  std::optional<TInput> KeyCode(int Code, const MEVENT* Mouse);
  static TInput Character(char32_t C);
  // A character of an escape sequence under way; the key once it ends, if it names one.
  std::optional<TInput> Sequence(char32_t C);

  std::optional<long> FEscapeAt;  // a lone Esc, when it came
  bool FEscapeHeld = false;       // an Esc with more behind it
  bool FInSequence = false;       // after Esc [ or Esc O read in one go
  long FSequenceAt = 0;
  std::u32string FSequence;  // what came after the Esc
};

}  // namespace tk::tui
