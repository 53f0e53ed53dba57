/*
 * Translates keys and modifier sets between Qt and the toolkit's virtual-key codes. Letters,
 * digits and function keys map by their offset within a range. All other keys go through one
 * table, searched in either direction. Keys found in none of these give 0 or Qt::Key_unknown.
 */
#include <utility>

#include "toolkit/qt/keymap.h"

namespace tk {
namespace {

// Keys whose virtual-key code is not their Qt code.
constexpr std::pair<int, TKey> kKeys[] = {
    {Qt::Key_Return, VK_RETURN},     {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Tab, VK_TAB},           {Qt::Key_Backtab, VK_TAB},   {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Delete, VK_DELETE},     {Qt::Key_Insert, VK_INSERT}, {Qt::Key_Home, VK_HOME},
    {Qt::Key_End, VK_END},           {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_Left, VK_LEFT},         {Qt::Key_Up, VK_UP},         {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},         {Qt::Key_Shift, VK_SHIFT},   {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},          {Qt::Key_Pause, VK_PAUSE},   {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Print, VK_SNAPSHOT},    {Qt::Key_Menu, VK_APPS},     {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
};

}  // namespace

TKey ToVirtualKey(int QtKey, Qt::KeyboardModifiers Modifiers) {
  if (QtKey == Qt::Key_Space) return VK_SPACE;
  // For example, Qt::Key_C gives 'A' + 2, which is 'C'.
  if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) return static_cast<TKey>('A' + (QtKey - Qt::Key_A));
  if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) {
    const int digit = QtKey - Qt::Key_0;
    // With the keypad modifier, Qt's 5 gives VK_NUMPAD0 + 5; without it, it gives '5'.
    return static_cast<TKey>((Modifiers & Qt::KeypadModifier) ? VK_NUMPAD0 + digit : '0' + digit);
  }
  // For example, F3 gives VK_F1 + 2.
  if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24)
    return static_cast<TKey>(VK_F1 + (QtKey - Qt::Key_F1));
  // Return and Enter both give VK_RETURN, and Tab and Backtab both give VK_TAB.
  for (const auto& [qt, vk] : kKeys)
    if (qt == QtKey) return vk;
  return 0;
}

Qt::Key ToQtKey(TKey Key) {
  if (Key == VK_SPACE) return Qt::Key_Space;
  if (Key >= 'A' && Key <= 'Z') return static_cast<Qt::Key>(Qt::Key_A + (Key - 'A'));
  if (Key >= '0' && Key <= '9') return static_cast<Qt::Key>(Qt::Key_0 + (Key - '0'));
  // Keypad digits come back as the main row's: VK_NUMPAD3 gives Qt::Key_3, and ToModifiers never
  // adds the keypad flag.
  if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9)
    return static_cast<Qt::Key>(Qt::Key_0 + (Key - VK_NUMPAD0));
  if (Key >= VK_F1 && Key <= VK_F24) return static_cast<Qt::Key>(Qt::Key_F1 + (Key - VK_F1));
  // The first match wins, so VK_RETURN gives Key_Return and VK_TAB gives Key_Tab.
  for (const auto& [qt, vk] : kKeys)
    if (vk == Key) return static_cast<Qt::Key>(qt);
  return Qt::Key_unknown;
}

// Only Shift, Alt and Ctrl carry over; Meta and the keypad flag are dropped.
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
