#include <utility>

#include "toolkit/qt/keymap.h"

namespace tk {
namespace {

// Keys whose virtual-key code is not their Qt code.
constexpr std::pair<int, TKey> kKeys[] = {
    {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Tab, 9},
    {Qt::Key_Backtab, 9},        {Qt::Key_Backspace, 8},
    {Qt::Key_Delete, 46},        {Qt::Key_Insert, 45},
    {Qt::Key_Home, 36},          {Qt::Key_End, 35},
    {Qt::Key_PageUp, 33},        {Qt::Key_PageDown, 34},
    {Qt::Key_Left, 37},          {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},         {Qt::Key_Down, 40},
    {Qt::Key_Shift, 16},         {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},           {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},      {Qt::Key_Print, 44},
    {Qt::Key_Menu, 93},          {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145},
};

}  // namespace

TKey ToVirtualKey(int QtKey, Qt::KeyboardModifiers Modifiers) {
  if (QtKey == Qt::Key_Space) return 32;
  if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) return static_cast<TKey>('A' + (QtKey - Qt::Key_A));
  if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) {
    const int digit = QtKey - Qt::Key_0;
    return static_cast<TKey>((Modifiers & Qt::KeypadModifier) ? 96 + digit : '0' + digit);
  }
  if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24)
    return static_cast<TKey>(112 + (QtKey - Qt::Key_F1));
  for (const auto& [qt, vk] : kKeys)
    if (qt == QtKey) return vk;
  return 0;
}

Qt::Key ToQtKey(TKey Key) {
  if (Key == 32) return Qt::Key_Space;
  if (Key >= 'A' && Key <= 'Z') return static_cast<Qt::Key>(Qt::Key_A + (Key - 'A'));
  if (Key >= '0' && Key <= '9') return static_cast<Qt::Key>(Qt::Key_0 + (Key - '0'));
  if (Key >= 96 && Key <= 105) return static_cast<Qt::Key>(Qt::Key_0 + (Key - 96));
  if (Key >= 112 && Key <= 135) return static_cast<Qt::Key>(Qt::Key_F1 + (Key - 112));
  for (const auto& [qt, vk] : kKeys)
    if (vk == Key) return static_cast<Qt::Key>(qt);
  return Qt::Key_unknown;
}

TShiftState ToShiftState(Qt::KeyboardModifiers Modifiers) {
  TShiftState s = 0;
  if (Modifiers & Qt::ShiftModifier) s |= ssShift;
  if (Modifiers & Qt::AltModifier) s |= ssAlt;
  if (Modifiers & Qt::ControlModifier) s |= ssCtrl;
  return s;
}

Qt::KeyboardModifiers ToModifiers(TShiftState Shift) {
  Qt::KeyboardModifiers m;
  if (Shift & ssShift) m |= Qt::ShiftModifier;
  if (Shift & ssAlt) m |= Qt::AltModifier;
  if (Shift & ssCtrl) m |= Qt::ControlModifier;
  return m;
}

}  // namespace tk
