// What the terminal reports, as the toolkit's keys: get_wch's results made into key presses,
// mouse reports, focus changes and resizes.
#pragma once

#include <cstdint>
#include <optional>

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
// key Alt. An Esc on its own is Esc, and a key typed within a second after it still takes Alt,
// as a user types Alt+key on a terminal that sends none.
class TKeyDecoder {
 public:
  // Status and value as get_wch returned them (OK with a character, KEY_CODE_YES with a key
  // code); Mouse is what getmouse reported for KEY_MOUSE. NowMs is any monotonic clock in
  // milliseconds. More tells that further input was read in the same go. Nothing comes back for
  // what stands for no input (an unknown mouse report, an Esc that prefixes the next key).
  std::optional<TInput> Feed(int Status, wint_t Value, long NowMs, bool More,
                             const MEVENT* Mouse = nullptr);

  // Forgets a pending Esc: it was used up on its own (it closed a menu).
  void ForgetEscape() { FEscapeAt.reset(); }

 private:
  std::optional<TInput> KeyCode(int Code, const MEVENT* Mouse);
  static TInput Character(char32_t C);

  std::optional<long> FEscapeAt;  // a lone Esc, when it came
  bool FEscapeHeld = false;       // an Esc with more behind it
};

}  // namespace tk::tui
