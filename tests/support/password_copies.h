// Where a password stands in the process's own memory after a setup dialog has closed: the
// password tests of both faces count its copies the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

}  // namespace passwordcopies
