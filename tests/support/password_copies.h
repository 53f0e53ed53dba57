// Where a password stands in the process's own memory after a setup dialog has closed: the
// password tests of both faces count its copies the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "base/sysutils.h"
#include "chat/chat_secrets.h"
#include "tests/support/memory_scan.h"

namespace passwordcopies {

// Made while the test runs, so that no literal in the program holds it.
inline std::string Unscrambled(std::string Text) {
  for (char& c : Text) c = static_cast<char>(c - 1);
  return Text;
}

struct TCopies {
  std::size_t Utf8 = 0, Utf16 = 0, Utf32 = 0;
  bool Utf8IsChatPassword = false;
};

// The allocator writes its own pointers over the first 16 bytes of a block it takes back, so the
// copies are looked for by what follows the password's first 16 characters.
constexpr std::size_t kSkipped = 16;

inline TCopies CopiesOf(const std::string& Password) {
  TCopies copies;
  const std::string tail = Password.substr(kSkipped);
  auto utf8 = memscan::Find(tail);
  // The test's own copy, which it typed from, does not count.
  std::erase(utf8, reinterpret_cast<uintptr_t>(Password.data() + kSkipped));
  copies.Utf8 = utf8.size();
  copies.Utf8IsChatPassword =
      utf8.size() == 1 && utf8[0] == reinterpret_cast<uintptr_t>(ChatPassword.data() + kSkipped);
  std::string wide = memscan::Widened(tail, 2);
  copies.Utf16 = memscan::Find(wide).size();
  SecureClear(wide);
  wide = memscan::Widened(tail, 4);
  copies.Utf32 = memscan::Find(wide).size();
  SecureClear(wide);
  return copies;
}

// The one copy of Password in memory is ChatPassword's, as UTF-8; there is none as UTF-16 or
// UTF-32.
inline void ExpectOnlyChatPasswordHolds(const std::string& Password) {
  const TCopies copies = CopiesOf(Password);
  EXPECT_EQ(copies.Utf8, 1u) << "as UTF-8";
  EXPECT_TRUE(copies.Utf8IsChatPassword) << "the one copy is ChatPassword";
  EXPECT_EQ(copies.Utf16, 0u) << "as UTF-16";
  EXPECT_EQ(copies.Utf32, 0u) << "as UTF-32";
}

// No copy of Password is left in memory in any form (When says after what).
inline void ExpectNoCopyOf(const std::string& Password, const std::string& When) {
  const TCopies copies = CopiesOf(Password);
  EXPECT_EQ(copies.Utf8 + copies.Utf16 + copies.Utf32, 0u)
      << When << ": " << copies.Utf8 << " as UTF-8, " << copies.Utf16 << " as UTF-16, "
      << copies.Utf32 << " as UTF-32";
}

}  // namespace passwordcopies
