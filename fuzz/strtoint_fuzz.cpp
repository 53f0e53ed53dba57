// StrToInt on arbitrary text: it returns a value or raises EConvertError, nothing else; it takes
// exactly the texts that its rules take, with their value; and every value it gives, written out
// again in any of its forms, reads back as itself.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "base/sysutils.h"
#include "fuzz/fuzz_input.h"

namespace {

// Digits from From to the end in Base, as a value no greater than Limit.
std::optional<uint64_t> Digits(const std::string& S, std::size_t From, int Base, uint64_t Limit) {
  const char* first = S.data() + From;
  const char* end = S.data() + S.size();
  if (first == end) return std::nullopt;
  uint64_t value = 0;
  const auto [stop, error] = std::from_chars(first, end, value, Base);  // no sign, no prefix
  if (error != std::errc() || stop != end || value > Limit) return std::nullopt;
  return value;
}

// The rules, read off the header: blanks, then a sign and decimal digits, or a hexadecimal
// number after "$", "x", "X", "0x" or "0X"; 32 bits, hexadecimal with the top bit negative.
std::optional<int32_t> ByTheRules(const std::string& S) {
  const std::size_t at = S.find_first_not_of(' ');
  if (at == std::string::npos) return std::nullopt;
  std::size_t hex = std::string::npos;
  if (S[at] == '$' || S[at] == 'x' || S[at] == 'X')
    hex = at + 1;
  else if (S.compare(at, 2, "0x") == 0 || S.compare(at, 2, "0X") == 0)
    hex = at + 2;
  if (hex != std::string::npos) {
    const auto value = Digits(S, hex, 16, 0xFFFFFFFF);
    if (!value) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(*value));
  }
  const bool negative = S[at] == '-';
  const std::size_t digits = S[at] == '-' || S[at] == '+' ? at + 1 : at;
  const auto value = Digits(S, digits, 10, negative ? 0x80000000u : 0x7FFFFFFFu);
  if (!value) return std::nullopt;
  return static_cast<int32_t>(negative ? -static_cast<int64_t>(*value)
                                       : static_cast<int64_t>(*value));
}

// StrToInt's value, or nullopt when it raised EConvertError with the standard text. Any other
// exception leaves the target, and the fuzzer counts it as a crash.
std::optional<int32_t> Converted(const std::string& S) {
  try {
    return StrToInt(S);
  } catch (const EConvertError& e) {
    Require(e.Message() == "'" + S + "' is not a valid integer value", "the error quotes the text");
    return std::nullopt;
  }
}

std::string Hex(const char* Format, int32_t Value) {
  char text[16];
  std::snprintf(text, sizeof text, Format, static_cast<unsigned>(static_cast<uint32_t>(Value)));
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  TFuzzInput in(Data, Size);
  const std::string text = in.Rest();
  const std::optional<int32_t> value = Converted(text);
  Require(value == ByTheRules(text), "takes what the rules take, with the same value");
  if (!value) return 0;

  Require(Converted(std::to_string(*value)) == value, "decimal form reads back");
  Require(Converted(Hex("$%X", *value)) == value, "$ form reads back");
  Require(Converted(Hex("0x%08x", *value)) == value, "0x form reads back");
  Require(Converted("  " + text) == value, "leading blanks change nothing");
  Require(!Converted(text + " "), "a trailing blank is refused");
  return 0;
}
