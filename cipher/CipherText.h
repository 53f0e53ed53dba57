// The printable form of cipher bytes: Base64's bit packing over a 64-character alphabet of its
// own, without "=" signs. The component writes its cipher text so, and the message reader cuts a
// stream of such texts, so both use these functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The characters that encode Bytes bytes, and the bytes that Chars characters hold (the bits of
// a final character that do not fill a byte are dropped).
constexpr std::size_t EncodedLength(std::size_t Bytes) {
  return 4 * (Bytes / 3) + (Bytes % 3 == 0 ? 0 : Bytes % 3 + 1);
}
constexpr std::size_t DecodedLength(std::size_t Chars) {
  return 3 * (Chars / 4) + (Chars % 4 == 0 ? 0 : Chars % 4 - 1);
}

namespace cipher_text {
inline constexpr std::string_view Alphabet =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::array<int8_t, 256> MakeCharValues() {
  std::array<int8_t, 256> values{};
  values.fill(-1);
  for (std::size_t i = 0; i < Alphabet.size(); ++i)
    values[static_cast<uint8_t>(Alphabet[i])] = static_cast<int8_t>(i);
  return values;
}
// Inline, so that the message reader's scans over the text cost a load per character.
inline constexpr std::array<int8_t, 256> CharValues = MakeCharValues();
}  // namespace cipher_text

// The 6-bit value of an alphabet character, or -1 for any other byte.
inline int CipherCharValue(char Ch) {
  return cipher_text::CharValues[static_cast<uint8_t>(Ch)];
}
inline bool InCipherAlphabet(char Ch) {
  return CipherCharValue(Ch) >= 0;
}
// The 6-bit value of one character of the alphabet; any other character counts as 0.
inline uint8_t DecodeChar(char Ch) {
  const int value = CipherCharValue(Ch);
  return static_cast<uint8_t>(value < 0 ? 0 : value);
}

// The first position from From on that holds a character outside the alphabet, or Count.
std::size_t FirstOutsideAlphabet(const char* Text, std::size_t Count, std::size_t From);

// Count bytes as EncodedLength(Count) characters at Out; returns the end of what it wrote.
char* EncodeCipherBytes(const uint8_t* In, std::size_t Count, char* Out);
// Bytes [First, Last) of the bytes that the text at Text encodes; every character that they lie
// in must be there. Characters outside the alphabet count as 0.
void DecodeCipherBytes(const char* Text, std::size_t First, std::size_t Last, uint8_t* Out);

// Whole strings: Bytes as text, and the bytes that Text holds.
std::string EncodeText(const std::string& Bytes);
std::string DecodeText(const std::string& Text);
