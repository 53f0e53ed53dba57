#include "base/textcodec.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

namespace tk {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 differs from Latin-1 only in 0x80-0x9F.
constexpr char32_t kCp1252High[32] = {
    // 80-87
    0x20AC,
    kReplacement,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    // 88-8F
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    kReplacement,
    0x017D,
    kReplacement,
    // 90-97
    kReplacement,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    // 98-9F
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    kReplacement,
    0x017E,
    0x0178,
};

char32_t FromCp1252(uint8_t b) {
  if (b >= 0x80 && b <= 0x9F) return kCp1252High[b - 0x80];
  return b;
}

bool IsContinuation(uint8_t b) {
  return (b & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at s[i] and its value; 0 when there is none there.
size_t Utf8At(std::string_view s, size_t i, char32_t& value) {
  const auto b0 = static_cast<uint8_t>(s[i]);
  if (b0 < 0x80) {
    value = b0;
    return 1;
  }
  size_t len;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, min = 0x80, value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, min = 0x800, value = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, min = 0x10000, value = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    if (!IsContinuation(b)) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if (value < min || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
  return len;
}

// The character at Bytes[i] as DecodeBytes sees it; returns the bytes it takes.
size_t DecodeAt(std::string_view Bytes, size_t i, char32_t& c) {
  if (size_t len = Utf8At(Bytes, i, c)) return len;
  c = FromCp1252(static_cast<uint8_t>(Bytes[i]));
  return 1;
}

}  // namespace

std::u32string DecodeBytes(std::string_view Bytes) {
  std::u32string out;
  out.reserve(Bytes.size());
  char32_t c;
  for (size_t i = 0; i < Bytes.size(); out.push_back(c)) i += DecodeAt(Bytes, i, c);
  return out;
}

std::string EncodeUtf8(std::u32string_view Text) {
  // Reserved exactly, so that the text (which may be a password) is never left behind in a
  // buffer outgrown on the way.
  std::size_t length = 0;
  for (const char32_t c : Text) length += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  std::string out;
  out.reserve(length);
  for (char32_t c : Text) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::optional<std::string> EncodeCp1252(std::string_view Utf8) {
  std::string out;
  out.reserve(Utf8.size());
  for (size_t i = 0; i < Utf8.size();) {
    char32_t c;
    const size_t len = Utf8At(Utf8, i, c);
    if (len == 0) return std::nullopt;
    i += len;
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    const auto* high = std::find(std::begin(kCp1252High), std::end(kCp1252High), c);
    if (c == kReplacement || high == std::end(kCp1252High)) return std::nullopt;
    out.push_back(static_cast<char>(0x80 + (high - std::begin(kCp1252High))));
  }
  return out;
}

namespace {

// The format characters that draw nothing themselves but change how the text around them is
// ordered or joined, or hide text: the bidirectional marks, embeddings, overrides and isolates,
// the zero-width ones, the soft hyphen and the byte order mark, the invisible operators, the
// interlinear annotation marks and the tag characters. A peer could otherwise turn its line
// around or make it begin, as drawn, with the window's own notice.
bool HiddenFormat(char32_t C) {
  return C == 0x00AD || C == 0x061C || C == 0x180E || (C >= 0x200B && C <= 0x200F) ||
         (C >= 0x202A && C <= 0x202E) || (C >= 0x2060 && C <= 0x206F) || C == 0xFEFF ||
         (C >= 0xFFF9 && C <= 0xFFFB) || (C >= 0x1D173 && C <= 0x1D17A) ||
         (C >= 0xE0000 && C <= 0xE007F);
}

}  // namespace

std::u32string ShowControls(std::u32string_view Text) {
  std::u32string out(Text);
  for (char32_t& c : out) {
    if (c < 0x20)
      c = 0x2400 + c;
    else if (c == 0x7F)
      c = 0x2421;
    else if ((c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 || HiddenFormat(c))
      c = kReplacement;
  }
  return out;
}

std::u32string VisibleText(std::string_view Bytes) {
  return ShowControls(DecodeBytes(Bytes));
}

std::u32string ShownLine(std::string_view Bytes) {
  // Only what shows is decoded; the rest is counted. A line of megabytes costs no more than
  // one pass over its bytes.
  std::u32string shown;
  shown.reserve(std::min(Bytes.size(), MaxShownChars));
  size_t i = 0;
  char32_t c;
  while (i < Bytes.size() && shown.size() < MaxShownChars) {
    i += DecodeAt(Bytes, i, c);
    shown.push_back(c);
  }
  shown = ShowControls(shown);
  if (i == Bytes.size()) return shown;
  size_t more = 0;
  for (; i < Bytes.size(); ++more) i += DecodeAt(Bytes, i, c);
  const std::string rest = std::to_string(more);
  shown += U" \u2026 (";
  shown.append(rest.begin(), rest.end());
  shown += U" more characters not shown)";
  return shown;
}

}  // namespace tk
