// The 64-character text form of cipher bytes, written the slow and obvious way (a bit stream, six
// bits per character), so that the targets can hold the component's grouped code against it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view ModelAlphabet =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

inline bool ModelInAlphabet(char C) {
  return ModelAlphabet.find(C) != std::string_view::npos;
}

// Every character outside the alphabet counts as the first one.
inline unsigned ModelValue(char C) {
  const std::size_t at = ModelAlphabet.find(C);
  return at == std::string_view::npos ? 0 : static_cast<unsigned>(at);
}

// Six bits per character, most significant first; bits that do not fill a last byte are dropped.
inline std::string ModelDecode(const std::string& Text) {
  std::string bytes;
  uint32_t bits = 0;
  int held = 0;
  for (char c : Text) {
    bits = (bits << 6 | ModelValue(c)) & 0xFFFF;
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes += static_cast<char>(bits >> held & 0xFF);
    }
  }
  return bytes;
}

// Eight bits per byte into six-bit characters; a last character is filled up with zero bits.
inline std::string ModelEncode(const std::string& Bytes) {
  std::string text;
  uint32_t bits = 0;
  int held = 0;
  for (char c : Bytes) {
    bits = (bits << 8 | static_cast<uint8_t>(c)) & 0xFFFF;
    held += 8;
    while (held >= 6) {
      held -= 6;
      text += ModelAlphabet[bits >> held & 63];
    }
  }
  if (held > 0) text += ModelAlphabet[bits << (6 - held) & 63];
  return text;
}
