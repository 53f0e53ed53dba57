// Colours and fonts as Qt takes them; inside the toolkit only.
#pragma once

#include <QColor>
#include <QFont>

#include "toolkit/graphics.h"

namespace tk {

// The forms' font and the face that shows it. FreeSans (fonts-freefont-ttf) is, of Debian's
// faces near its widths, the one whose lines break where the design's do, so texts fit their
// boxes.
inline constexpr const char* DesignFontName = "MS Sans Serif";
inline constexpr const char* DesignFontFace = "FreeSans";

QColor ToQColor(TColor Color);
QFont ToQFont(const TFont& Font);

}  // namespace tk
