/*
 * Decodes what get_wch and getmouse report into key presses, mouse actions, focus changes and
 * resizes. Feed continues or breaks off an escape sequence under way, then decodes key codes
 * through KeyCode and characters through Character, and finally treats Esc as a possible Alt
 * prefix. The state kept between calls is the waiting Esc, the held Esc and the sequence buffer
 * with its start time. Expire must run before Feed, so that a lone Esc whose wait is over comes
 * out ahead of the next key.
 */
#include "toolkit/tui/input.h"

#include <cwctype>

namespace tk::tui {
namespace {

// A sequence comes in one write; a pause this long within one breaks it off.
constexpr long kSequenceMs = 200;

TInput Press(TKey Key, TShiftState Shift = 0, char32_t Char = 0) {
  TInput in;
  in.Key = Key;
  in.Shift = Shift;
  in.Char = Char;
  return in;
}

TInput Event(TInput::TKind Kind) {
  TInput in;
  in.Kind = Kind;
  return in;
}

struct TCodeKey {
  int Code;
  TKey Key;
  TShiftState Shift;
};

// KEY_SUSPEND: the linux console's description names Ctrl+Z its suspend key, so ncurses gives
// Ctrl+Z as that code there.
constexpr TCodeKey kCodes[] = {
    {KEY_ENTER, VK_RETURN, 0},     {KEY_BACKSPACE, VK_BACK, 0},
    {KEY_DC, VK_DELETE, 0},        {KEY_HOME, VK_HOME, 0},
    {KEY_END, VK_END, 0},          {KEY_PPAGE, VK_PRIOR, 0},
    {KEY_NPAGE, VK_NEXT, 0},       {KEY_LEFT, VK_LEFT, 0},
    {KEY_RIGHT, VK_RIGHT, 0},      {KEY_UP, VK_UP, 0},
    {KEY_DOWN, VK_DOWN, 0},        {KEY_BTAB, VK_TAB, ssShift},
    {KEY_SLEFT, VK_LEFT, ssShift}, {KEY_SRIGHT, VK_RIGHT, ssShift},
    {KEY_SHOME, VK_HOME, ssShift}, {KEY_SEND, VK_END, ssShift},
    {KEY_SDC, VK_DELETE, ssShift}, {KEY_IC, 45, 0},
    {KEY_SUSPEND, 'Z', ssCtrl},
};

}  // namespace

// Control codes become named keys or Ctrl+letter. ASCII letters and digits take their upper case
// as the key and keep the typed character. Any other character gets key 0 and only its character.
TInput TKeyDecoder::Character(char32_t C) {
  switch (C) {
    case 9:
      return Press(VK_TAB);
    case 10:
    case 13:
      return Press(VK_RETURN);
    case 8:
    case 127:
      return Press(VK_BACK);
    case 27:
      return Press(VK_ESCAPE);
    case 0:
      return Press(VK_SPACE, ssCtrl);
    default:
      break;
  }
  // Ctrl+A to Ctrl+Z arrive as 1 to 26 in raw mode.
  if (C < 32) return Press(static_cast<TKey>('A' + C - 1), ssCtrl);
  if (C == U' ') return Press(VK_SPACE, 0, C);
  if (C < 128 && std::iswalnum(static_cast<wint_t>(C)))
    return Press(static_cast<TKey>(std::towupper(static_cast<wint_t>(C))), 0, C);
  return Press(0, 0, C);
}

// Gives nothing for a mouse report without event data, for a report with no press, click or wheel,
// and for any code not listed.
std::optional<TInput> TKeyDecoder::KeyCode(int Code, const MEVENT* Mouse) {
  if (Code == kKeyFocusIn) return Event(TInput::TKind::FocusIn);
  if (Code == kKeyFocusOut) return Event(TInput::TKind::FocusOut);
  if (Code == KEY_RESIZE) return Event(TInput::TKind::Resize);
  if (Code == KEY_MOUSE) {
    if (!Mouse) return std::nullopt;
    TInput in = Event(TInput::TKind::Mouse);
    in.X = Mouse->x;
    in.Y = Mouse->y;
    // Wheel bits are tested before button 1, so a report carrying both counts as a wheel turn.
    if (Mouse->bstate & BUTTON4_PRESSED)
      in.Mouse = TInput::TMouse::WheelUp;
    else if (Mouse->bstate & BUTTON5_PRESSED)
      in.Mouse = TInput::TMouse::WheelDown;
    else if (Mouse->bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED))
      in.Mouse = TInput::TMouse::Click;
    else
      return std::nullopt;
    return in;
  }
  // F1 to F12 map onto consecutive key values from 112, so KEY_F(5) gives 116.
  if (Code >= KEY_F(1) && Code <= KEY_F(12)) return Press(static_cast<TKey>(112 + Code - KEY_F(1)));
  for (const TCodeKey& k : kCodes)
    if (k.Code == Code) return Press(k.Key, k.Shift);
  return std::nullopt;
}

// An Esc that came at 1000 comes out from 1400 on. Clearing FEscapeAt keeps it from coming out
// twice.
std::optional<TInput> TKeyDecoder::Expire(long NowMs) {
  if (!FEscapeAt || NowMs - *FEscapeAt < kEscapeWaitMs) return std::nullopt;
  FEscapeAt.reset();
  return Press(VK_ESCAPE);
}

// FSequence begins with the '[' or 'O' that introduced it, so its first character tells the two
// kinds apart.
std::optional<TInput> TKeyDecoder::Sequence(char32_t C) {
  FSequence += C;
  const bool ss3 = FSequence[0] == U'O';
  // Esc [ takes parameters and intermediates up to one final character; Esc O one character.
  if (!ss3 && (FSequence.size() == 1 || C < 0x40)) return std::nullopt;
  FInSequence = false;
  // Clearing after the move is needed, because a moved-from string is left valid but unspecified.
  const std::u32string seq = std::move(FSequence);
  FSequence.clear();
  const char32_t final = seq.back();
  // Esc [ Z is Shift+Tab, Esc O M is keypad Enter, and Esc O P to S give 112 to 115, the same
  // values as KEY_F(1) to KEY_F(4).
  if (ss3 || final != U'~') {
    // A letter names the key; parameters before it (modifiers) are let go.
    switch (final) {
      case U'A':
        return Press(VK_UP);
      case U'B':
        return Press(VK_DOWN);
      case U'C':
        return Press(VK_RIGHT);
      case U'D':
        return Press(VK_LEFT);
      case U'H':
        return Press(VK_HOME);
      case U'F':
        return Press(VK_END);
      case U'Z':
        return ss3 ? std::nullopt : std::optional(Press(VK_TAB, ssShift));
      case U'M':
        return ss3 ? std::optional(Press(VK_RETURN)) : std::nullopt;
      case U'P':
      case U'Q':
      case U'R':
      case U'S':
        return ss3 ? std::optional(Press(static_cast<TKey>(112 + (final - U'P')))) : std::nullopt;
      default:
        return std::nullopt;
    }
  }
  // Esc [ number ~, the number up to the first ';'.
  int number = 0;
  // Only the leading digits count, so Esc [ 1 5 ; 5 ~ reads 15 and the modifier after ';' is
  // dropped.
  for (std::size_t i = 1; i < seq.size() && seq[i] >= U'0' && seq[i] <= U'9'; ++i)
    number = number * 10 + static_cast<int>(seq[i] - U'0');
  struct TTilde {
    int Number;
    TKey Key;
  };
  // A number the table lacks, such as 9 or 16, gives no key, and the sequence is swallowed.
  static constexpr TTilde kTilde[] = {
      {1, VK_HOME}, {2, 45},      {3, VK_DELETE}, {4, VK_END}, {5, VK_PRIOR},
      {6, VK_NEXT}, {7, VK_HOME}, {8, VK_END},    {11, 112},   {12, 113},
      {13, 114},    {14, 115},    {15, 116},      {17, 117},   {18, 118},
      {19, 119},    {20, 120},    {21, VK_F10},   {23, 122},   {24, 123},
  };
  for (const TTilde& t : kTilde)
    if (t.Number == number) return Press(t.Key);
  return std::nullopt;
}

std::optional<TInput> TKeyDecoder::Feed(int Status, wint_t Value, long NowMs, bool More,
                                        const MEVENT* Mouse) {
  if (FInSequence) {
    // A sequence goes on only with printable ASCII that comes within kSequenceMs of its start.
    if (Status == OK && Value >= 0x20 && Value < 0x7f && NowMs - FSequenceAt < kSequenceMs)
      return Sequence(static_cast<char32_t>(Value));
    // Broken off: what it held goes, what came now counts as itself.
    FInSequence = false;
    FSequence.clear();
  }
  std::optional<TInput> in;
  if (Status == KEY_CODE_YES)
    in = KeyCode(static_cast<int>(Value), Mouse);
  else if (Status == OK)
    in = Character(static_cast<char32_t>(Value));
  // Mouse, focus, resize and undecodable input pass straight through and leave any Esc state as it
  // was.
  if (!in || in->Kind != TInput::TKind::Key) return in;

  // Esc [ or Esc O with more behind them, all in one go, begin a sequence.
  if (FEscapeHeld && Status == OK && (Value == U'[' || Value == U'O') && More) {
    FEscapeHeld = false;
    FInSequence = true;
    FSequenceAt = NowMs;
    FSequence = static_cast<char32_t>(Value);
    return std::nullopt;
  }
  // Both kinds of pending Esc are cleared here, so each affects at most one key.
  const bool prefixed = FEscapeHeld || (FEscapeAt && NowMs - *FEscapeAt < kEscapeWaitMs);
  FEscapeHeld = false;
  FEscapeAt.reset();
  if (in->Key == VK_ESCAPE && !in->Shift) {
    // Esc Esc is Esc, at once.
    if (prefixed) return in;
    if (More)
      FEscapeHeld = true;
    else
      FEscapeAt = NowMs;
    return std::nullopt;
  }
  // For example, Esc and then 'x' within the wait give key 'X' with ssAlt, and Char stays 'x'.
  if (prefixed) in->Shift |= ssAlt;
  return in;
}

}  // namespace tk::tui
