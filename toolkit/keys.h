// Key codes and the shift state that key-down handlers receive.
#pragma once

#include <cstdint>

using TKey = uint16_t;

// Virtual-key codes, the same on both faces: each maps its platform's keys to these.
inline constexpr TKey VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17,
                      VK_MENU = 18, VK_PAUSE = 19, VK_CAPITAL = 20, VK_ESCAPE = 27, VK_SPACE = 32,
                      VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36, VK_LEFT = 37,
                      VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_SNAPSHOT = 44, VK_INSERT = 45,
                      VK_DELETE = 46, VK_APPS = 93, VK_NUMPAD0 = 96, VK_NUMPAD9 = 105, VK_F1 = 112,
                      VK_F10 = 121, VK_F24 = 135, VK_NUMLOCK = 144, VK_SCROLL = 145;

// The modifier keys held while a key went down.
enum TShiftFlag : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = uint8_t;
