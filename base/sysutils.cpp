/*
 * Turns text into 32-bit integers and wipes strings: StrToInt runs TryStrToInt, which skips
 * blanks, picks hexadecimal or signed decimal and hands the digits to ParseDigits with a bound,
 * and StrToInt throws EConvertError on any failure; the SecureClear overloads grow a string to its
 * capacity so that SecureZeroMemory reaches its whole buffer before it is emptied.
 */
#include "base/sysutils.h"

#include <string.h>  // explicit_bzero

#include <optional>

void ThrowListIndexError(int Index) {
  throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

namespace {

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  // A digit at or above the base is refused, so 'a' gives -1 in base 10.
  return v < base ? v : -1;
}

// Digits from pos to the end, accumulated up to limit; nullopt on no digits, a stray
// character or overflow.
std::optional<uint64_t> ParseDigits(const std::string& s, size_t pos, int base, uint64_t limit) {
  if (pos >= s.size()) return std::nullopt;
  uint64_t value = 0;
  for (; pos < s.size(); ++pos) {
    int d = DigitValue(s[pos], base);
    if (d < 0) return std::nullopt;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    // Checked after each digit, so value never gets past limit times the base plus one digit, well
    // inside 64 bits.
    if (value > limit) return std::nullopt;
  }
  return value;
}

std::optional<int32_t> TryStrToInt(const std::string& s) {
  size_t pos = 0;
  while (pos < s.size() && s[pos] == ' ') ++pos;
  // Empty or all-blank text is no integer.
  if (pos == s.size()) return std::nullopt;

  // A hexadecimal prefix takes no sign before it.
  size_t hexStart = std::string::npos;
  if (s[pos] == '$' || s[pos] == 'x' || s[pos] == 'X')
    hexStart = pos + 1;
  else if (s[pos] == '0' && pos + 1 < s.size() && (s[pos + 1] == 'x' || s[pos + 1] == 'X'))
    hexStart = pos + 2;
  if (hexStart != std::string::npos) {
    auto v = ParseDigits(s, hexStart, 16, 0xFFFFFFFFull);
    if (!v) return std::nullopt;
    // Keeps the 32-bit pattern, so "$FFFFFFFF" gives -1.
    return static_cast<int32_t>(static_cast<uint32_t>(*v));
  }

  bool negative = false;
  if (s[pos] == '+' || s[pos] == '-') {
    negative = s[pos] == '-';
    ++pos;
  }
  // The negative bound is one larger, so "-2147483648" passes and "+2147483648" fails; a lone sign
  // leaves no digits and fails.
  auto v = ParseDigits(s, pos, 10, negative ? 2147483648ull : 2147483647ull);
  if (!v) return std::nullopt;
  int64_t signedValue = negative ? -static_cast<int64_t>(*v) : static_cast<int64_t>(*v);
  return static_cast<int32_t>(signedValue);
}

}  // namespace

int32_t StrToInt(const std::string& S) {
  if (auto v = TryStrToInt(S)) return *v;
  throw EConvertError("'" + S + "' is not a valid integer value");
}

void SecureZeroMemory(void* Destination, std::size_t Length) {
  if (Destination && Length) explicit_bzero(Destination, Length);
}

void SecureClear(std::string& S) {
  // Bytes past the current length may still hold an older, longer value.
  S.resize(S.capacity());
  SecureZeroMemory(S.data(), S.size());
  S.clear();
}

void SecureClear(std::u32string& S) {
  S.resize(S.capacity());
  SecureZeroMemory(S.data(), S.size() * sizeof(char32_t));
  S.clear();
}
