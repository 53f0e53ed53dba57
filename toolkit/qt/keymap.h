// Qt's key codes and modifiers as the toolkit's virtual-key codes and shift state.
#pragma once

#include <Qt>

#include "toolkit/keys.h"

namespace tk {

// 0 for a key that has no virtual-key code here.
TKey ToVirtualKey(int QtKey, Qt::KeyboardModifiers Modifiers);
// Qt::Key_unknown for a code that has no Qt key.
Qt::Key ToQtKey(TKey Key);
TShiftState ToShiftState(Qt::KeyboardModifiers Modifiers);
Qt::KeyboardModifiers ToModifiers(TShiftState Shift);

}  // namespace tk
