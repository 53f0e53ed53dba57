// The string operations: result values, refusals, padding, chaining and Wipe.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cipher/Blowfish.h"
#include "tests/support/blowfish_test_access.h"
#include "tests/support/hex.h"
#include "tests/support/openssl_reference.h"

namespace {

// The value each output is preset to: a refusal must leave it as it was, while a success replaces
// it.
const std::string Untouched = "left as it was";

using Operation = int32_t (TBlowfish::*)(const std::string&, std::string&);

// One call's setup: whether a key and a vector are set, the chaining mode, the input, and the
// result code expected.
struct ResultCase {
  const char* What;
  bool Key;
  bool Vector;
  TCipherMode Mode;
  std::string Input;
  int32_t Result;
};

// The key check comes first, then the vector; an empty input is done only once both pass.
TEST(BlowfishResults, WhichResultWinsAndTheOutputOnARefusal) {
  const ResultCase Cases[] = {
      {"no key", false, false, TCipherMode::ECB, "abc", bfNoKey},
      {"no key, empty input", false, false, TCipherMode::ECB, "", bfNoKey},
      {"no key beats no vector", false, false, TCipherMode::CBC, "abc", bfNoKey},
      {"no key with a vector", false, true, TCipherMode::OFB, "abc", bfNoKey},
      {"CBC without vector", true, false, TCipherMode::CBC, "abc", bfNoVector},
      {"CFB without vector", true, false, TCipherMode::CFB, "abc", bfNoVector},
      {"OFB without vector", true, false, TCipherMode::OFB, "abc", bfNoVector},
      {"no vector beats empty input", true, false, TCipherMode::CBC, "", bfNoVector},
      {"ECB needs no vector", true, false, TCipherMode::ECB, "", bfDone},
      {"chained, empty input", true, true, TCipherMode::CFB, "", bfDone},
  };
  // Both directions run the same table, because encrypt and decrypt must check the key and then
  // the vector in the same order; the pointer to member lets one loop call either.
  for (const Operation Op : {&TBlowfish::EncryptString, &TBlowfish::DecryptString}) {
    for (const auto& C : Cases) {
      SCOPED_TRACE(std::string(C.What) +
                   (Op == &TBlowfish::EncryptString ? ", encrypt" : ", decrypt"));
      TBlowfish Blow(nullptr);
      Blow.CipherMode = C.Mode;
      if (C.Key) {
        ASSERT_EQ(Blow.SetKeyString("key"), bfDone);
      }
      if (C.Vector) Blow.SetIVString("vector");
      std::string Output = Untouched;
      EXPECT_EQ((Blow.*Op)(C.Input, Output), C.Result);
      // A bfDone with empty input clears the output to "" rather than leaving the preset value, so
      // a success always overwrites it.
      EXPECT_EQ(Output, C.Result == bfDone ? "" : Untouched);
    }
  }
}

// A refused empty key neither gives a bare component a key nor replaces an existing one: the
// second object still encrypts "hello" exactly as before.
TEST(BlowfishResults, EmptyKeyChangesNothing) {
  TBlowfish Bare(nullptr);
  EXPECT_EQ(Bare.SetKeyString(""), bfEmptyKey);
  std::string Output = Untouched;
  EXPECT_EQ(Bare.EncryptString("abc", Output), bfNoKey);
  EXPECT_EQ(Output, Untouched);

  TBlowfish Blow(nullptr);
  ASSERT_EQ(Blow.SetKeyString("the key"), bfDone);
  std::string Before, After;
  ASSERT_EQ(Blow.EncryptString("hello", Before), bfDone);
  EXPECT_EQ(Blow.SetKeyString(""), bfEmptyKey);
  ASSERT_EQ(Blow.EncryptString("hello", After), bfDone);
  EXPECT_EQ(After, Before);
}

struct LengthCase {
  TStringMode StringMode;
  std::string Input;
};

// Cipher bytes that are not a positive multiple of 8 are refused; nothing is read past them.
TEST(BlowfishResults, CipherTextOfABadLengthIsRefused) {
  // Under smEncode the length rule applies to the decoded bytes. Ten characters carry 60 bits, so
  // 7 whole bytes; 12 carry 9 bytes and 21 carry 15, one short of or past a block.
  const LengthCase Cases[] = {
      {TStringMode::smNormal, std::string(1, 'x')},
      {TStringMode::smNormal, std::string(7, 'x')},
      {TStringMode::smNormal, std::string(9, 'x')},
      {TStringMode::smNormal, std::string(15, 'x')},
      {TStringMode::smEncode, "A"},                   // decodes to no byte at all
      {TStringMode::smEncode, std::string(10, 'A')},  // 7 bytes
      {TStringMode::smEncode, std::string(12, 'A')},  // 9 bytes
      {TStringMode::smEncode, std::string(21, 'A')},  // 15 bytes
  };
  for (const TCipherMode Mode :
       {TCipherMode::ECB, TCipherMode::CBC, TCipherMode::CFB, TCipherMode::OFB}) {
    for (const auto& C : Cases) {
      SCOPED_TRACE(C.Input);
      TBlowfish Blow(nullptr);
      Blow.CipherMode = Mode;
      Blow.StringMode = C.StringMode;
      Blow.SetIVString("vector");
      ASSERT_EQ(Blow.SetKeyString("key"), bfDone);
      std::string Output = Untouched;
      EXPECT_EQ(Blow.DecryptString(C.Input, Output), bfBadLength);
      EXPECT_EQ(Output, Untouched);
      // The register still holds "vector" padded with zeros, so a refused decrypt does not advance
      // the chain.
      EXPECT_EQ(TBlowfishTestAccess::IVBlock(Blow), std::string("vector\0\0", 8));
    }
  }
}

// Sets the string mode and a fixed key and returns the same object, so callers can set the
// chaining mode and the vector before or after.
TBlowfish& Keyed(TBlowfish& Blow, TStringMode StringMode) {
  Blow.StringMode = StringMode;
  EXPECT_EQ(Blow.SetKeyString("padding key"), bfDone);
  return Blow;
}

// Fails the test on any result other than bfDone but still returns the output, so callers can
// compare it directly.
std::string Encrypt(TBlowfish& Blow, const std::string& Plain) {
  std::string Cipher;
  EXPECT_EQ(Blow.EncryptString(Plain, Cipher), bfDone);
  return Cipher;
}

std::string Decrypt(TBlowfish& Blow, const std::string& Cipher) {
  std::string Plain;
  EXPECT_EQ(Blow.DecryptString(Cipher, Plain), bfDone);
  return Plain;
}

// The pad is 1 to 8 bytes, each of the pad's length: encrypting the padded string by hand gives
// the same blocks. Under smEncode the text has 11, 22, 32 characters for 1, 2, 3 blocks.
TEST(BlowfishPadding, PadBytesAndLengths) {
  TBlowfish Blow(nullptr);
  Keyed(Blow, TStringMode::smNormal);
  TBlowfish Encoding(nullptr);
  Keyed(Encoding, TStringMode::smEncode);
  // Encoded length per block count: 8 bytes are 64 bits, or 11 characters of 6 bits rounded up; 16
  // bytes give 22, 24 give 32 and 32 give 43.
  const std::size_t TextLength[] = {0, 11, 22, 32, 43};
  for (std::size_t Length = 0; Length <= 24; ++Length) {
    SCOPED_TRACE(Length);
    const std::string Plain = std::string("the quick brown fox jumps over").substr(0, Length);
    const std::string Cipher = Encrypt(Blow, Plain);
    // A non-empty string always gains a pad, so a length already a multiple of 8 gets a whole
    // extra block. For example, 7 bytes become 8, 8 become 16, and empty stays empty.
    const std::size_t Blocks = Length == 0 ? 0 : Length / 8 + 1;
    ASSERT_EQ(Cipher.size(), 8 * Blocks);
    EXPECT_EQ(Encrypt(Encoding, Plain).size(), TextLength[Blocks]);
    if (Length == 0) continue;
    // Length 5 gives a pad of 3, three bytes of value 3; length 16 gives a pad of 8. ByHand is
    // then a multiple of 8, so encrypting it appends one more pad block, which substr cuts off.
    const std::size_t Pad = 8 - Length % 8;
    const std::string ByHand = Plain + std::string(Pad, static_cast<char>(Pad));
    EXPECT_EQ(ToHex(Encrypt(Blow, ByHand).substr(0, ByHand.size())), ToHex(Cipher));
  }
}

// Only the last plain byte k is read: 1..8 drops k bytes, 0 and 9..255 drop one.
TEST(BlowfishPadding, UnpaddingByTheLastByteAlone) {
  // Each case's last plain byte paired with how many bytes decryption removes.
  const struct {
    unsigned Last;
    std::size_t Dropped;
  } Cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {7, 7}, {8, 8}, {9, 1}, {128, 1}, {255, 1}};
  TBlowfish Blow(nullptr);
  Keyed(Blow, TStringMode::smNormal);
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Last);
    const std::string Block = "0123456" + std::string(1, static_cast<char>(C.Last));
    const std::string Plain = "first block!" + Block.substr(4);     // 16 bytes, pad not repeated
    // Cutting off the appended block of eights makes decryption read C.Last as the pad length. For
    // example, with 3 the bytes "5", "6" and the 3 go, leaving 13 bytes ending in "4", and none of
    // them is checked.
    const std::string Cipher = Encrypt(Blow, Plain).substr(0, 16);  // without the pad block
    EXPECT_EQ(ToHex(Decrypt(Blow, Cipher)), ToHex(Plain.substr(0, 16 - C.Dropped)));
  }
}

// Texts made only of bytes 0 to 9 end in values that look like a pad. Because a full pad is still
// appended, the round trip must return them whole.
TEST(BlowfishPadding, PlainTextEndingInPadLikeBytesSurvives) {
  for (const TStringMode StringMode : {TStringMode::smNormal, TStringMode::smEncode}) {
    TBlowfish Blow(nullptr);
    Keyed(Blow, StringMode);
    for (int Last = 0; Last <= 9; ++Last) {
      for (std::size_t Length : {1, 7, 8, 9, 16}) {
        std::string Plain(Length, static_cast<char>(Last));
        EXPECT_EQ(Decrypt(Blow, Encrypt(Blow, Plain)), Plain) << Last << " x" << Length;
      }
    }
  }
}

// Bytes past the eighth are XORed onto the block cyclically. For example, 0x03 at byte 8 turns '1'
// (0x31) into '2' (0x32), and a block repeated twice cancels to zeros.
TEST(BlowfishVector, SetIVStringFoldsTheString) {
  const struct {
    std::string IV, Block;
  } Cases[] = {
      {"", std::string(8, '\0')},
      {"abc", std::string("abc\0\0\0\0\0", 8)},
      {"12345678", "12345678"},
      {"12345678"
       "\x03",
       "22345678"},  // byte 8 folds onto byte 0
      {"1234567812345678", std::string(8, '\0')},
  };
  for (const auto& C : Cases) {
    TBlowfish Blow(nullptr);
    Blow.SetIVString(C.IV);
    // Even an empty string counts as a set vector (eight zero bytes), and the register must
    // survive the SetKeyString that follows.
    EXPECT_TRUE(TBlowfishTestAccess::IVReady(Blow));
    EXPECT_EQ(ToHex(TBlowfishTestAccess::IVBlock(Blow)), ToHex(C.Block)) << C.IV;
    ASSERT_EQ(Blow.SetKeyString("key after vector"), bfDone);
    EXPECT_EQ(ToHex(TBlowfishTestAccess::IVBlock(Blow)), ToHex(C.Block));
  }
}

// ECB has no chaining, so the two equal 8-byte runs of 'z' encrypt to equal blocks; the pad block
// after them is not compared.
TEST(BlowfishModes, EcbRepeatsBlocksAndLeavesTheVector) {
  TBlowfish Blow(nullptr);
  Keyed(Blow, TStringMode::smNormal);
  Blow.SetIVString("vector");
  const std::string Cipher = Encrypt(Blow, std::string(16, 'z'));
  EXPECT_EQ(Cipher.substr(0, 8), Cipher.substr(8, 8));
  EXPECT_EQ(TBlowfishTestAccess::IVBlock(Blow), std::string("vector\0\0", 8));
  // A block that decrypts to a partial pad still leaves the register alone.
  Decrypt(Blow, Cipher);
  EXPECT_EQ(TBlowfishTestAccess::IVBlock(Blow), std::string("vector\0\0", 8));
}

TEST(BlowfishModes, ChainedModesCarryTheRegisterToTheNextString) {
  for (const TCipherMode Mode : {TCipherMode::CBC, TCipherMode::CFB, TCipherMode::OFB}) {
    SCOPED_TRACE(static_cast<int>(Mode));
    TBlowfish Blow(nullptr);
    Blow.CipherMode = Mode;
    Keyed(Blow, TStringMode::smEncode);
    Blow.SetIVString("vector");
    const std::string First = Encrypt(Blow, "first line");
    const std::string Second = Encrypt(Blow, "second line");
    Blow.SetIVString("vector");
    // Starting again from the fresh vector must give a different text, which shows that Second
    // continued from the register left by First. Decrypting both in order from a reset vector must
    // undo them.
    EXPECT_NE(Encrypt(Blow, "second line"), Second);
    Blow.SetIVString("vector");
    EXPECT_EQ(Decrypt(Blow, First), "first line");
    EXPECT_EQ(Decrypt(Blow, Second), "second line");
  }
}

// OFB XORs a keystream that depends only on the key and the vector, so passing the 24 cipher bytes
// through EncryptString again recovers the plain text and its pad. The 8 bytes after them are the
// new pad's block.
TEST(BlowfishModes, OfbEncryptsAndDecryptsAlike) {
  TBlowfish Blow(nullptr);
  Blow.CipherMode = TCipherMode::OFB;
  Keyed(Blow, TStringMode::smNormal);
  Blow.SetIVString("vector");
  const std::string Cipher = Encrypt(Blow, "exactly sixteen!");
  Blow.SetIVString("vector");
  // Encrypting the cipher text again restores the plain text and its pad block.
  EXPECT_EQ(Encrypt(Blow, Cipher).substr(0, 24), "exactly sixteen!" + std::string(8, '\x08'));
}

// A new mode takes effect from the next string on and leaves the register where it was.
TEST(BlowfishModes, ChangingTheModeBetweenStrings) {
  // The reference runs the three strings in sequence from one vector and one key, and the
  // component must match it across each mode change.
  OpenSslBlowfish Reference("mode key");
  Reference.SetIV("vector");
  const std::string First = Reference.Encrypt(TCipherMode::CBC, "one");
  const std::string Between = Reference.Encrypt(TCipherMode::ECB, "two");
  const std::string Last = Reference.Encrypt(TCipherMode::CFB, "three");

  TBlowfish Blow(nullptr);
  Blow.StringMode = TStringMode::smNormal;
  Blow.CipherMode = TCipherMode::CBC;
  Blow.SetIVString("vector");
  ASSERT_EQ(Blow.SetKeyString("mode key"), bfDone);
  EXPECT_EQ(ToHex(Encrypt(Blow, "one")), ToHex(First));
  Blow.CipherMode = TCipherMode::ECB;
  EXPECT_EQ(ToHex(Encrypt(Blow, "two")), ToHex(Between));
  Blow.CipherMode = TCipherMode::CFB;
  EXPECT_EQ(ToHex(Encrypt(Blow, "three")), ToHex(Last));
}

TEST(BlowfishWipe, ClearsKeyMaterialAndKeepsTheSettings) {
  TBlowfish Blow(nullptr);
  Blow.CipherMode = TCipherMode::CFB;
  Blow.StringMode = TStringMode::smNormal;
  Blow.SetIVString("vector");
  ASSERT_EQ(Blow.SetKeyString("wipe key"), bfDone);
  const std::string Cipher = Encrypt(Blow, "some plain text");
  Blow.Wipe();

  // Wipe clears the vector as well as the key: after rekeying, decrypt still refuses with
  // bfNoVector until SetIVString restores the register.
  EXPECT_TRUE(TBlowfishTestAccess::KeyMaterialIsZero(Blow));
  EXPECT_EQ(Blow.CipherMode, TCipherMode::CFB);
  EXPECT_EQ(Blow.StringMode, TStringMode::smNormal);
  std::string Output = Untouched;
  EXPECT_EQ(Blow.DecryptString(Cipher, Output), bfNoKey);
  ASSERT_EQ(Blow.SetKeyString("wipe key"), bfDone);
  EXPECT_EQ(Blow.DecryptString(Cipher, Output), bfNoVector);
  EXPECT_EQ(Output, Untouched);
  Blow.SetIVString("vector");
  EXPECT_EQ(Decrypt(Blow, Cipher), "some plain text");
}

// A new component has no key material and defaults to ECB and smEncode, and both mode enums take
// one byte.
TEST(BlowfishComponent, ANewComponentIsBare) {
  TBlowfish Blow(nullptr);
  EXPECT_TRUE(TBlowfishTestAccess::KeyMaterialIsZero(Blow));
  EXPECT_EQ(Blow.CipherMode, TCipherMode::ECB);
  EXPECT_EQ(Blow.StringMode, TStringMode::smEncode);
  EXPECT_EQ(sizeof(TCipherMode), 1u);
  EXPECT_EQ(sizeof(TStringMode), 1u);
}

TEST(BlowfishComponent, AnOwnerFreesIt) {
  TComponent Form(nullptr);
  // No delete follows: the test relies on Form freeing what it owns when it goes out of scope,
  // while the count and Components(0) show the constructor registered it.
  auto* Blow = new TBlowfish(&Form);
  Blow->SetName("blow");
  ASSERT_EQ(Form.ComponentCount(), 1);
  EXPECT_EQ(Form.Components(0), Blow);
  EXPECT_EQ(Blow->Owner(), &Form);
}

}  // namespace
