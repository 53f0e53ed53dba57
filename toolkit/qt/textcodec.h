// Conversions between the program's byte strings and Qt's strings; inside the toolkit only.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

#include "base/sysutils.h"
#include "base/textcodec.h"

namespace tk {

inline QString ToQString(std::string_view Bytes) {
  const std::u32string chars = DecodeBytes(Bytes);
  return QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size()));
}

// What a control shows of the program's text (tk::VisibleText): its controls made visible.
inline QString ToVisibleText(std::string_view Bytes) {
  const std::u32string chars = VisibleText(Bytes);
  return QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size()));
}

// A window's title, as ToVisibleText: Qt takes "[*]" in a title for the place of its modified
// mark and drops it; doubled, it shows as written.
inline QString ToWindowTitle(std::string_view Bytes) {
  return ToVisibleText(Bytes).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

// Straight from UTF-16 into a buffer of the final size: the text may be a password, and no
// copy of it in another form is made on the way.
inline std::string FromQString(const QString& Text) {
  const QByteArray bytes = Text.toUtf8();
  std::string out(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  // The one transient copy, in Qt's own buffer, is wiped before it goes.
  SecureZeroMemory(const_cast<char*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
  return out;
}

}  // namespace tk
