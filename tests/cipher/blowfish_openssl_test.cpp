// The component against OpenSSL's libcrypto: random keys, vectors and texts in every mode.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cipher/Blowfish.h"
#include "tests/support/hex.h"
#include "tests/support/openssl_reference.h"

namespace {

// Draws a length uniformly in [MinLength, MaxLength], then each byte in 0..255. The engine is
// passed by reference, so successive calls continue one sequence and a run repeats exactly from
// its seed.
std::string RandomBytes(std::mt19937& Random, std::size_t MinLength, std::size_t MaxLength) {
  std::uniform_int_distribution<std::size_t> Length(MinLength, MaxLength);
  std::uniform_int_distribution<int> Byte(0, 255);
  std::string S(Length(Random), '\0');
  for (char& C : S) C = static_cast<char>(Byte(Random));
  return S;
}

// One parameter of the suite: a chaining mode, paired with the string mode that decides whether
// cipher bytes come out raw or as text.
struct ModeCase {
  TCipherMode Mode;
  TStringMode StringMode;
};

class BlowfishAgainstOpenSsl : public ::testing::TestWithParam<ModeCase> {};

TEST_P(BlowfishAgainstOpenSsl, TwoChainedStringsMatchAndDecrypt) {
  const auto [Mode, StringMode] = GetParam();
  // Each of the eight cases gets its own seed, so they draw different data yet repeat from run to
  // run. The mode adds 0, 10, 20 or 30, in the order used by CaseName's table.
  std::mt19937 Random(1212 + 10 * static_cast<int>(Mode) + static_cast<int>(StringMode));
  // Libcrypto yields raw bytes; under smEncode the expected result is those bytes written in the
  // component's alphabet by the reference helper.
  auto Expected = [&](const std::string& Cipher) {
    return StringMode == TStringMode::smEncode ? OpenSslEncodeText(Cipher) : Cipher;
  };

  for (int Round = 0; Round < 60; ++Round) {
    const std::string Key = RandomBytes(Random, 1, 100);
    // Vectors from 0 to 20 bytes cover empty, short and over-long input, which SetIVString must
    // fold into one block just as the reference's SetIV handles it.
    const std::string IV = RandomBytes(Random, 0, 20);
    const std::string First = RandomBytes(Random, 0, 100);
    const std::string Second = RandomBytes(Random, 0, 100);
    SCOPED_TRACE("key " + ToHex(Key) + " vector " + ToHex(IV) + " texts " + ToHex(First) + " / " +
                 ToHex(Second));

    OpenSslBlowfish Reference(Key);
    Reference.SetIV(IV);
    // Both strings pass through one reference object, so the second continues from the register
    // that the first left behind.
    const std::string FirstCipher = Expected(Reference.Encrypt(Mode, First));
    const std::string SecondCipher = Expected(Reference.Encrypt(Mode, Second));

    TBlowfish Blow(nullptr);
    Blow.CipherMode = Mode;
    Blow.StringMode = StringMode;
    // The vector is set before the key here, which relies on SetKeyString leaving the register in
    // place.
    Blow.SetIVString(IV);
    ASSERT_EQ(Blow.SetKeyString(Key), bfDone);
    std::string Cipher1, Cipher2;
    ASSERT_EQ(Blow.EncryptString(First, Cipher1), bfDone);
    ASSERT_EQ(Blow.EncryptString(Second, Cipher2), bfDone);  // continues the chain
    EXPECT_EQ(ToHex(Cipher1), ToHex(FirstCipher));
    EXPECT_EQ(ToHex(Cipher2), ToHex(SecondCipher));

    // Resetting the vector restarts the chain. Decrypting the reference's cipher texts, rather
    // than Cipher1 and Cipher2, checks decryption on its own.
    Blow.SetIVString(IV);
    std::string Plain1, Plain2;
    ASSERT_EQ(Blow.DecryptString(FirstCipher, Plain1), bfDone);
    ASSERT_EQ(Blow.DecryptString(SecondCipher, Plain2), bfDone);
    EXPECT_EQ(ToHex(Plain1), ToHex(First));
    EXPECT_EQ(ToHex(Plain2), ToHex(Second));
  }
}

// The table is indexed by the mode's numeric value, so its order must follow TCipherMode's
// declaration. For example, CBC with smEncode is named CBC_smEncode.
std::string CaseName(const ::testing::TestParamInfo<ModeCase>& Info) {
  static const char* const Modes[] = {"ECB", "CBC", "CFB", "OFB"};
  return std::string(Modes[static_cast<int>(Info.param.Mode)]) +
         (Info.param.StringMode == TStringMode::smEncode ? "_smEncode" : "_smNormal");
}

INSTANTIATE_TEST_SUITE_P(EveryMode, BlowfishAgainstOpenSsl,
                         ::testing::Values(ModeCase{TCipherMode::ECB, TStringMode::smNormal},
                                           ModeCase{TCipherMode::ECB, TStringMode::smEncode},
                                           ModeCase{TCipherMode::CBC, TStringMode::smNormal},
                                           ModeCase{TCipherMode::CBC, TStringMode::smEncode},
                                           ModeCase{TCipherMode::CFB, TStringMode::smNormal},
                                           ModeCase{TCipherMode::CFB, TStringMode::smEncode},
                                           ModeCase{TCipherMode::OFB, TStringMode::smNormal},
                                           ModeCase{TCipherMode::OFB, TStringMode::smEncode}),
                         CaseName);

}  // namespace
