// The key schedule: subkeys and S-boxes word for word against libcrypto, and the key's cyclic use.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cipher/Blowfish.h"
#include "tests/support/blowfish_test_access.h"
#include "tests/support/hex.h"
#include "tests/support/openssl_reference.h"

namespace {

// Keys a component that has no owner and reads back its whole schedule through the test-access
// helper, so the comparison covers every word and not only the cipher output. A refused key is
// reported by EXPECT_EQ, but the schedule is still returned.
std::vector<uint32_t> ScheduleOf(const std::string& Key) {
  TBlowfish Blow(nullptr);
  EXPECT_EQ(Blow.SetKeyString(Key), bfDone);
  return TBlowfishTestAccess::Schedule(Blow);
}

// Lays libcrypto's key out in the same order, the 18 subkeys first and then the 1024 S-box words,
// so the two vectors can be compared element by element.
std::vector<uint32_t> OpenSslScheduleOf(const std::string& Key) {
  OpenSslBlowfish Reference(Key);
  std::vector<uint32_t> Words(Reference.Key.P, Reference.Key.P + 18);
  Words.insert(Words.end(), Reference.Key.S, Reference.Key.S + 1024);
  return Words;
}

// Each key byte steps by 37 modulo 256 from First. For example, Counting(3, 0xF0) gives F0 15 3A,
// so long keys cross 0x80 again and again.
std::string Counting(std::size_t Length, unsigned First) {
  std::string Key;
  for (std::size_t I = 0; I < Length; ++I) Key += static_cast<char>((First + 37 * I) & 0xFF);
  return Key;
}

// Key bytes of 128 and more must enter their words unsigned; zero bytes are key bytes too.
TEST(BlowfishKeySchedule, EqualsLibcryptoWordForWord) {
  // Single bytes at 0x00, 0x7F and 0x80 to 0xFF test the sign rule. The lengths 55 to 57 and 71 to
  // 73 sit on either side of 56 and of 72 (18 subkeys of 4 bytes), and 100 runs well past both.
  const std::string Keys[] = {
      std::string("\x80", 1),
      std::string("\xFF", 1),
      std::string("\x00", 1),
      std::string("\x7F\x80\x81\xFF", 4),
      std::string("\x00\xFF\x00\xFF\x00", 5),
      std::string("\x80\x00\x00\x00\x00\x00\x00\x00", 8),
      "abcdefghijklmnopqrstuvwxyz",
      Counting(55, 0x90),
      Counting(56, 0xF0),
      Counting(57, 0x01),
      Counting(71, 0xC3),
      Counting(72, 0xA5),
      Counting(73, 0x5A),
      Counting(100, 0xFE),
  };
  for (const std::string& Key : Keys) {
    SCOPED_TRACE("key " + ToHex(Key));
    EXPECT_EQ(ScheduleOf(Key), OpenSslScheduleOf(Key));
  }
}

struct SameSchedule {
  const char* What;
  std::string Key, Other;
};

// The key is XORed into the 72 subkey bytes, wrapping back to its start whenever it runs out. An
// 8-byte key and that key doubled, or one byte and 72 copies of it, therefore fill the 72
// positions with the same sequence.
TEST(BlowfishKeySchedule, KeyIsUsedCyclicallyFor72Bytes) {
  const std::string Long = Counting(72, 0x11);
  const std::string Eight = Counting(8, 0x99);
  const SameSchedule Cases[] = {
      {"bytes after the 72nd have no effect", Long, Long + "further bytes"},
      {"bytes after the 72nd have no effect, one more", Long, Long + std::string(1, '\0')},
      {"8 bytes and the same 8 bytes twice", Eight, Eight + Eight},
      {"one byte and that byte 72 times", "\xC8", std::string(72, '\xC8')},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_EQ(ScheduleOf(C.Key), ScheduleOf(C.Other));
  }
  // The 72nd byte still counts: without it the cycle wraps to byte 0 at position 71, so the
  // schedules differ.
  EXPECT_NE(ScheduleOf(Long), ScheduleOf(Long.substr(0, 71)));
}

// Setting "second" again after it was already set must still give the fresh schedule, so each
// SetKeyString starts over from the initial words and not from the current ones.
TEST(BlowfishKeySchedule, NothingOfAnEarlierKeySurvives) {
  TBlowfish Blow(nullptr);
  ASSERT_EQ(Blow.SetKeyString("first key"), bfDone);
  ASSERT_EQ(Blow.SetKeyString("second"), bfDone);
  ASSERT_EQ(Blow.SetKeyString("second"), bfDone);
  EXPECT_EQ(TBlowfishTestAccess::Schedule(Blow), ScheduleOf("second"));
}

TEST(BlowfishKeySchedule, DestructorClearsTheSchedule) {
  // Placement new into local storage keeps the object's bytes readable after the explicit
  // destructor call; reading them after delete would be undefined.
  alignas(TBlowfish) unsigned char Storage[sizeof(TBlowfish)];
  auto* Blow = new (Storage) TBlowfish(nullptr);
  ASSERT_EQ(Blow->SetKeyString("a secret"), bfDone);
  const std::size_t Offset = TBlowfishTestAccess::ScheduleOffset(*Blow);
  Blow->~TBlowfish();
  // ScheduleOffset and ScheduleSize locate the schedule inside the object, so only those bytes are
  // required to be zero.
  const std::vector<unsigned char> Zero(TBlowfishTestAccess::ScheduleSize, 0);
  EXPECT_EQ(std::memcmp(Storage + Offset, Zero.data(), Zero.size()), 0);
}

}  // namespace
