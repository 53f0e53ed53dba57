// Colours and fonts as Qt takes them; inside the toolkit only.
#pragma once

#include <QColor>
#include <QFont>

#include "toolkit/graphics.h"

namespace tk {

QColor ToQColor(TColor Color);
QFont ToQFont(const TFont& Font);

}  // namespace tk
