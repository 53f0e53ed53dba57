#include <QApplication>
#include <QPalette>
#include <cstdlib>

#include "toolkit/qt/graphics.h"

namespace tk {

QColor ToQColor(TColor Color) {
  const auto c = static_cast<uint32_t>(Color);
  if ((c & 0xFF000000u) == 0x80000000u) {
    const QPalette palette = QApplication::palette();
    switch (c & 0xFF) {
      case 0x05:
        return palette.color(QPalette::Base);
      case 0x0F:
      default:
        return palette.color(QPalette::Button);
    }
  }
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

QFont ToQFont(const TFont& Font) {
  QFont f;
  // Emoji come from a colour emoji face where the form's face has none (the package recommends
  // one); the system's fallbacks follow.
  const QString emoji = QStringLiteral("Noto Color Emoji");
  if (Font.Name() == DesignFontName) {
    f.setFamilies({QString::fromLatin1(DesignFontFace), emoji});
  } else {
    f.setFamilies({QString::fromStdString(Font.Name()), emoji});
  }
  // Where the face is missing, the desktop's sans-serif font stands in.
  f.setStyleHint(QFont::SansSerif);
  if (Font.Height() != 0) f.setPixelSize(std::abs(Font.Height()));
  return f;
}

}  // namespace tk
