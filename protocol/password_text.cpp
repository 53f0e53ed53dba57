#include "protocol/password_text.h"

#include <uninorm.h>
#include <unistr.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace proto {

TSecretBuffer PasswordPRS(std::string_view Typed) {
  const auto* typed = reinterpret_cast<const uint8_t*>(Typed.data());
  if (u8_check(typed, Typed.size()) != nullptr)
    throw std::invalid_argument("the password is not UTF-8");
  // NFC makes UTF-8 at most three times longer, so the result fits where we put it and the
  // library allocates no copy of its own.
  TSecretBuffer prs(3 * Typed.size() + 16);
  std::size_t length = prs.capacity();
  uint8_t* result = u8_normalize(UNINORM_NFC, typed, Typed.size(), prs.data(), &length);
  if (result == nullptr) throw std::invalid_argument("the password cannot be normalised");
  if (result != prs.data()) {
    // Not expected; take the library's copy and wipe it.
    TSecretBuffer copy(length);
    std::memcpy(copy.data(), result, length);
    sodium_memzero(result, length);
    std::free(result);
    return copy;
  }
  prs.Truncate(length);
  return prs;
}

}  // namespace proto
