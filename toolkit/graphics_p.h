// Colours and fonts as Qt takes them; inside the toolkit only.
#pragma once

#include <QColor>
#include <QFont>

#include "toolkit/graphics.h"

namespace tk {

// The forms' font and the face that shows it: of Debian's faces, FreeSans (fonts-freefont-ttf)
// comes closest to its widths, so texts wrap where they were written to and fit their boxes.
inline constexpr const char* DesignFontName = "MS Sans Serif";
inline constexpr const char* DesignFontFace = "FreeSans";

QColor ToQColor(TColor Color);
QFont ToQFont(const TFont& Font);

}  // namespace tk
