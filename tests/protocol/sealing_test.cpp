// Sealing: the message texts, what goes on the wire, and the key's life around each message.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

#include "tests/support/protocol_fixture.h"

namespace {

using SealingTest = ProtocolTest;

// The nick here holds a NUL, so it is built with an explicit length of 3. The expected text is 11
// bytes: "< " is 2, the nick is 3, " >: " is 4 and the text is 2, and the NUL stays inside it.
TEST(MessageTexts, AreBuiltAsTheyTravel) {
  EXPECT_EQ(JoinAnnouncement(""), "****  has entered the chat.");
  EXPECT_EQ(JoinAnnouncement("").size(), 27u);
  EXPECT_EQ(JoinAnnouncement("ann"), "**** ann has entered the chat.");
  EXPECT_EQ(ChatLine("", ""), "<  >: ");
  EXPECT_EQ(ChatLine("", "").size(), 6u);
  EXPECT_EQ(ChatLine("ann", "hi there"), "< ann >: hi there");
  EXPECT_EQ(ChatLine(std::string("a\0b", 3), "x\xff"), std::string("< a\0b >: x\xff", 11));
}

// One row per group of plain lengths, from firstPlain to lastPlain, that all seal to the same
// number of wire characters.
struct WireLength {
  std::size_t firstPlain, lastPlain, characters;
};

// The pad is 8 - n % 8, so 1 to 7 bytes fill one block and 8 to 15 fill two. Each padded length
// becomes ceil(8·blocks·8 / 6) characters with no "=". For example, 16 bytes are 128 bits, which
// gives 22 characters, and 24 bytes are 192 bits, which gives 32.
TEST_F(SealingTest, WireLengthFollowsThePaddedLength) {
  const WireLength table[] = {
      {1, 7, 11}, {8, 15, 22}, {16, 23, 32}, {24, 31, 43}, {32, 39, 54}, {40, 47, 64},
  };
  for (const auto& row : table)
    for (std::size_t length = row.firstPlain; length <= row.lastPlain; ++length)
      EXPECT_EQ(Seal(std::string(length, 'q')).size(), row.characters) << length << " bytes";
}

TEST_F(SealingTest, BothKindsTravelWithEmptyAndNonEmptyNicks) {
  const struct {
    std::string plain;
    std::size_t characters;
  } table[] = {
      {JoinAnnouncement(""), 43},         // 27 bytes
      {JoinAnnouncement("ann"), 43},      // 30 bytes
      {JoinAnnouncement("annabel"), 54},  // 34 bytes
      {ChatLine("", ""), 11},             // 6 bytes
      {ChatLine("", "x"), 11},            // 7 bytes
      {ChatLine("", "xy"), 22},           // 8 bytes: a whole block of padding
      {ChatLine("bo", "hello"), 22},      // 13 bytes
  };
  // Each row checks both the length on the wire and that opening the whole wire gives back the
  // plain text.
  for (const auto& row : table) {
    const std::string wire = Seal(row.plain);
    EXPECT_EQ(wire.size(), row.characters) << row.plain;
    EXPECT_EQ(OpenWhole(wire), row.plain);
  }
}

// Sealing is deterministic: one line under one password always gives one wire text, and a
// different password gives a different one.
TEST_F(SealingTest, TheSameLineTravelsAsTheSameText) {
  const std::string line = ChatLine("ann", "same again");
  EXPECT_EQ(Seal(line), Seal(line));
  EXPECT_NE(Seal(line), Seal(line, "another password"));
}

TEST_F(SealingTest, NothingButAlphabetCharactersTravel) {
  const std::string alphabet = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::mt19937 random(4);
  // Lengths run from 0 to 63, and every byte value can appear, so the check covers NUL and high
  // bytes as well.
  for (int round = 0; round < 200; ++round) {
    std::string text(random() % 64, '\0');
    for (char& c : text) c = static_cast<char>(random());
    const std::string wire = Seal(ChatLine("n", text));
    EXPECT_EQ(wire.find_first_not_of(alphabet), std::string::npos) << wire;
  }
}

// An empty password gives no wire text at all, not an empty one.
TEST_F(SealingTest, WithoutPasswordThereIsNothingToSend) {
  EXPECT_EQ(SealMessage(sender, "", ChatLine("ann", "hi")), std::nullopt);
}

// After a seal, the sender holds no key. A second encrypt fails with bfNoKey and leaves the output
// string as it was.
TEST_F(SealingTest, NoKeyOutlivesItsMessage) {
  Seal(ChatLine("ann", "hi"));
  std::string out = "untouched";
  EXPECT_EQ(sender.EncryptString("x", out), bfNoKey);
  EXPECT_EQ(out, "untouched");
}

// A seal followed by a read must leave both components in ECB mode with encoded strings.
TEST_F(SealingTest, KeepsTheComponentsSettings) {
  Seal(ChatLine("ann", "hi"));
  Read(Seal(ChatLine("bo", "hi")));
  EXPECT_EQ(sender.CipherMode, TCipherMode::ECB);
  EXPECT_EQ(sender.StringMode, TStringMode::smEncode);
  EXPECT_EQ(receiver.CipherMode, TCipherMode::ECB);
  EXPECT_EQ(receiver.StringMode, TStringMode::smEncode);
}

}  // namespace
