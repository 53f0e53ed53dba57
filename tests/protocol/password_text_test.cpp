// The password in NFC: composed and decomposed forms give the same bytes, including forms that
// NFC makes longer; what is not UTF-8 is refused. Expected values are Unicode's NFC.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "protocol/password_text.h"
#include "vector_file.h"

namespace {

using proto::PasswordPRS;

TEST(PasswordText, NfcOfWhatWasTyped) {
  const struct {
    const char* What;
    std::string Typed, Nfc;
  } cases[] = {
      {"ASCII", "harbor lights", "harbor lights"},
      {"u and a combining diaeresis", "Schlu\xcc\x88ssel", "Schl\xc3\xbcssel"},
      {"already composed", "Schl\xc3\xbcssel", "Schl\xc3\xbcssel"},
      {"Hangul jamo", "\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8", "\xea\xb0\x81"},
      {"the angstrom sign", "\xe2\x84\xab", "\xc3\x85"},
      {"marks in canonical order", "e\xcc\x81\xcc\xa3", "\xe1\xba\xb9\xcc\x81"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(ToLowerHex(PasswordPRS(c.Typed).View()), ToLowerHex(c.Nfc));
  }
  // Excluded from composition: NFC writes them decomposed, twice as long.
  std::string exclusions, decomposed;
  for (int i = 0; i < 100; ++i) {
    exclusions += "\xe0\xa5\x98\xcd\x84";                      // U+0958 U+0344
    decomposed += "\xe0\xa4\x95\xe0\xa4\xbc\xcc\x88\xcc\x81";  // U+0915 U+093C U+0308 U+0301
  }
  EXPECT_EQ(ToLowerHex(PasswordPRS(exclusions).View()), ToLowerHex(decomposed));
}

TEST(PasswordText, NotUtf8IsRefused) {
  for (const std::string& typed : {std::string("\xff"), std::string("ab\xc3"),
                                   std::string("\xed\xa0\x80"), std::string("\xc0\xaf")}) {
    SCOPED_TRACE(ToLowerHex(typed));
    EXPECT_THROW(PasswordPRS(typed), std::invalid_argument);
  }
}

}  // namespace
