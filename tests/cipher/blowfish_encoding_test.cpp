// The cipher-text alphabet: encoding, decoding and the characters outside the alphabet.
#include <gtest/gtest.h>

#include <string>

#include "cipher/Blowfish.h"
#include "tests/support/blowfish_test_access.h"
#include "tests/support/hex.h"
#include "tests/support/openssl_reference.h"

namespace {

const std::string Alphabet = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

TEST(BlowfishEncoding, KnownTexts) {
  const struct {
    std::string Bytes, Text;
  } Cases[] = {
      {"", ""},
      {"abc", "MK7X"},
      {"ab", "MK6"},
      {"a", "ME"},
      {std::string(3, '\0'), "++++"},
      {std::string(3, '\xFF'), "zzzz"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(ToHex(C.Bytes));
    EXPECT_EQ(EncodeText(C.Bytes), C.Text);
    EXPECT_EQ(ToHex(DecodeText(C.Text)), ToHex(C.Bytes));
  }
}

// Base64's packing with another alphabet: libcrypto's Base64 gives the expected text.
TEST(BlowfishEncoding, PacksBitsAsBase64ForEveryLength) {
  for (std::size_t Length = 0; Length <= 40; ++Length) {
    std::string Bytes;
    for (std::size_t I = 0; I < Length; ++I) Bytes += static_cast<char>(0xE7 * (I + 1) + Length);
    SCOPED_TRACE(ToHex(Bytes));
    const std::string Text = EncodeText(Bytes);
    EXPECT_EQ(Text, OpenSslEncodeText(Bytes));
    EXPECT_EQ(ToHex(DecodeText(Text)), ToHex(Bytes));
  }
}

TEST(BlowfishEncoding, DecodeCharOfEveryCode) {
  for (int Code = 0; Code < 256; ++Code) {
    const char Ch = static_cast<char>(Code);
    const std::size_t Position = Alphabet.find(Ch);
    const int Expected = Position == std::string::npos ? 0 : static_cast<int>(Position);
    EXPECT_EQ(DecodeChar(Ch), Expected) << "code " << Code;
  }
}

// The scan for the first character outside the alphabet goes many characters at a time: every
// byte value, at every place of a text long enough for each width, and scans from every start.
TEST(BlowfishEncoding, FirstOutsideAlphabetFindsEveryByteAnywhere) {
  std::string Text;
  for (std::size_t I = 0; I < 40; ++I) Text += Alphabet[(7 * I + 3) % Alphabet.size()];
  ASSERT_EQ(FirstOutsideAlphabet(Text.data(), Text.size(), 0), Text.size());
  for (int Code = 0; Code < 256; ++Code) {
    const char Ch = static_cast<char>(Code);
    const bool Inside = Alphabet.find(Ch) != std::string::npos;
    for (std::size_t At = 0; At < Text.size(); ++At) {
      std::string Probe = Text;
      Probe[At] = Ch;
      for (std::size_t From : {std::size_t{0}, At / 2, At}) {
        const std::size_t Expected = Inside ? Probe.size() : At;
        ASSERT_EQ(FirstOutsideAlphabet(Probe.data(), Probe.size(), From), Expected)
            << "code " << Code << " at " << At << " from " << From;
      }
    }
  }
}

TEST(BlowfishEncoding, DecodeOfOddTexts) {
  const struct {
    std::string Text, Hex;
  } Cases[] = {
      {"M", ""},            // one character gives no byte
      {"MK7XM", "616263"},  // a final single character is lost
      {"A B!", "300340"},   // outside the alphabet counts as "+"
      {"A+B+", "300340"},  {std::string("\0\x80\xFF\n", 4), "000000"},
      {"MF", "61"},  // leftover bits are dropped unexamined
      {"MK7", "6162"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(ToHex(DecodeText(C.Text)), C.Hex);
  }
}

TEST(BlowfishEncoding, EveryByteInEveryPositionSurvives) {
  for (std::size_t Length = 1; Length <= 3; ++Length) {
    for (std::size_t Position = 0; Position < Length; ++Position) {
      for (int Value = 0; Value < 256; ++Value) {
        std::string Bytes(Length, '\x5A');
        Bytes[Position] = static_cast<char>(Value);
        const std::string Text = EncodeText(Bytes);
        ASSERT_EQ(Text.find_first_not_of(Alphabet), std::string::npos);
        ASSERT_EQ(DecodeText(Text), Bytes) << ToHex(Bytes);
      }
    }
  }
}

}  // namespace
