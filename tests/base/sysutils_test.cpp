/*
 * Checks StrToInt against a table of port texts and its error message, the text of a list index
 * error, and SecureClear's zeroing of a string's whole buffer.
 */
#include "base/sysutils.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct PortText {
  const char* text;
  std::optional<int32_t> value;  // nullopt: rejected
};

// Hex may be marked by $, x or 0x in either case, with no sign before it, so "$4BC" is 0x4BC =
// 1212. Leading spaces are accepted but not a tab or trailing ones. Hex is read as 32 bits, so
// "$FFFFFFFF" is -1 and "$80000000" is INT32_MIN, and leading zeros beyond eight digits still fit.
// Decimal outside the int32 range is rejected.
const PortText kCases[] = {
    {"1212", 1212},
    {"   1212", 1212},
    {"$4BC", 1212},
    {"$4bc", 1212},
    {"x4BC", 1212},
    {"X4bc", 1212},
    {"0x4BC", 1212},
    {"0X4bc", 1212},
    {"+1212", 1212},
    {"-1212", -1212},
    {"66748", 66748},  // 1212 + 65536: no port range check
    {"0", 0},
    {"-0", 0},
    {"0001212", 1212},
    {"2147483647", 2147483647},
    {"-2147483648", INT32_MIN},
    {"$7FFFFFFF", 2147483647},
    {"$80000000", INT32_MIN},
    {"$FFFFFFFF", -1},
    {"$00000000FFFFFFFF", -1},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"$100000000", std::nullopt},
    {"99999999999999999999", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"abc", std::nullopt},
    {"12a", std::nullopt},
    {"1212 ", std::nullopt},
    {"12 12", std::nullopt},
    {"\t1212", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"$", std::nullopt},
    {"0x", std::nullopt},
    {"x", std::nullopt},
    {"-$4BC", std::nullopt},
    {"+0x4BC", std::nullopt},
    {"$4BG", std::nullopt},
    {"1e3", std::nullopt},
    {"1212\n", std::nullopt},

};

TEST(StrToInt, ConvertsOrRejectsEveryPortText) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("text '") + c.text + "'");
    if (c.value) {
      EXPECT_EQ(StrToInt(c.text), *c.value);
    } else {
      EXPECT_THROW(StrToInt(c.text), EConvertError);
    }
  }
}

// The explicit length keeps the zero byte and the 3 in the string, so StrToInt sees all 4 bytes
// rather than stopping at the zero.
TEST(StrToInt, RejectsAnEmbeddedZeroByte) {
  EXPECT_THROW(StrToInt(std::string("12\0"
                                    "3",
                                    4)),
               EConvertError);
}

TEST(StrToInt, ErrorQuotesTheWholeText) {
  for (const std::string& text : {std::string("12a"), std::string("12\0"
                                                                  "3",
                                                                  4)}) {
    try {
      StrToInt(text);
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + text + "' is not a valid integer value");
    }
  }
}

TEST(ListIndexError, NamesTheIndex) {
  try {
    ThrowListIndexError(0);
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (0)");
  }
}

TEST(SecureClear, EmptiesAndZeroesTheWholeBuffer) {
  std::string s(100, 'k');
  s.resize(10);  // the old bytes stay in the buffer past the length
  const char* data = s.data();
  SecureClear(s);
  EXPECT_TRUE(s.empty());
  // Reads through the saved pointer, so the buffer SecureClear leaves must still be the old one,
  // with all 100 bytes zeroed, past the old length too.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(data[i], 0) << i;
}

}  // namespace
