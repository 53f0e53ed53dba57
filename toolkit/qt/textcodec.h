// Conversions between the program's byte strings and Qt's strings; inside the toolkit only.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "base/textcodec.h"

namespace tk {

inline QString ToQString(std::string_view Bytes) {
  const std::u32string chars = DecodeBytes(Bytes);
  return QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size()));
}

// A line as shown in a memo: decoded, with its control characters made visible.
inline QString ToVisibleLine(std::string_view Bytes) {
  const std::u32string chars = ShowControls(DecodeBytes(Bytes));
  return QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size()));
}

inline std::string FromQString(const QString& Text) {
  const QList<uint> chars = Text.toUcs4();
  std::u32string s(chars.begin(), chars.end());
  return EncodeUtf8(s);
}

}  // namespace tk
