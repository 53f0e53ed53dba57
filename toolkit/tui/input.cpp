#include "toolkit/tui/input.h"

#include <cwctype>

namespace tk::tui {
namespace {

constexpr long kEscapeWindowMs = 1000;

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

std::optional<TInput> TKeyDecoder::KeyCode(int Code, const MEVENT* Mouse) {
  if (Code == kKeyFocusIn) return Event(TInput::TKind::FocusIn);
  if (Code == kKeyFocusOut) return Event(TInput::TKind::FocusOut);
  if (Code == KEY_RESIZE) return Event(TInput::TKind::Resize);
  if (Code == KEY_MOUSE) {
    if (!Mouse) return std::nullopt;
    TInput in = Event(TInput::TKind::Mouse);
    in.X = Mouse->x;
    in.Y = Mouse->y;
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
  if (Code >= KEY_F(1) && Code <= KEY_F(12)) return Press(static_cast<TKey>(112 + Code - KEY_F(1)));
  for (const TCodeKey& k : kCodes)
    if (k.Code == Code) return Press(k.Key, k.Shift);
  return std::nullopt;
}

std::optional<TInput> TKeyDecoder::Feed(int Status, wint_t Value, long NowMs, bool More,
                                        const MEVENT* Mouse) {
  std::optional<TInput> in;
  if (Status == KEY_CODE_YES)
    in = KeyCode(static_cast<int>(Value), Mouse);
  else if (Status == OK)
    in = Character(static_cast<char32_t>(Value));
  if (!in || in->Kind != TInput::TKind::Key) return in;

  const bool prefixed = FEscapeHeld || (FEscapeAt && NowMs - *FEscapeAt <= kEscapeWindowMs);
  FEscapeHeld = false;
  FEscapeAt.reset();
  if (in->Key == VK_ESCAPE && !in->Shift && !prefixed) {
    if (More) {
      FEscapeHeld = true;
      return std::nullopt;
    }
    FEscapeAt = NowMs;
    return in;
  }
  // Esc Esc is Esc.
  if (prefixed && in->Key != VK_ESCAPE) in->Shift |= ssAlt;
  return in;
}

}  // namespace tk::tui
