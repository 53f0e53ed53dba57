// Key codes and the shift state that key-down handlers receive.
#pragma once

#include <cstdint>

using TKey = uint16_t;

inline constexpr TKey VK_RETURN = 13;
inline constexpr TKey VK_ESCAPE = 27;

// The modifier keys held while a key went down.
enum TShiftFlag : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = uint8_t;
