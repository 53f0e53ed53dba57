// Hexadecimal byte strings for the tests: vector files write them in either case.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

inline std::string FromHex(std::string_view Hex) {
  auto Nibble = [](char C) -> int {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    throw std::invalid_argument("not a hexadecimal digit");
  };
  if (Hex.size() % 2) throw std::invalid_argument("odd number of hexadecimal digits");
  std::string Bytes;
  for (std::size_t I = 0; I < Hex.size(); I += 2)
    Bytes += static_cast<char>(Nibble(Hex[I]) << 4 | Nibble(Hex[I + 1]));
  return Bytes;
}

// Upper-case digits, as the cipher's vector files write them; lower-case ones with Lower.
inline std::string ToHex(std::string_view Bytes, bool Lower = false) {
  const char* Digits = Lower ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string Hex;
  for (unsigned char C : Bytes) {
    Hex += Digits[C >> 4];
    Hex += Digits[C & 15];
  }
  return Hex;
}

// Lower-case digits, as the protocol's vector files write them.
inline std::string ToLowerHex(std::string_view Bytes) {
  return ToHex(Bytes, true);
}
