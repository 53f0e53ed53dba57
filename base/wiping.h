// Strings for text that may be a secret (what is typed into an edit): every buffer is wiped
// before it is given back, when the string grows as well as when it goes, so that no copy of a
// password stays behind in freed memory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "base/sysutils.h"

namespace tk {

template <class T>
struct TWipingAllocator {
  using value_type = T;
  TWipingAllocator() = default;
  template <class U>
  TWipingAllocator(const TWipingAllocator<U>&) noexcept {}
  T* allocate(std::size_t N) { return std::allocator<T>().allocate(N); }
  void deallocate(T* P, std::size_t N) noexcept {
    SecureZeroMemory(P, N * sizeof(T));
    std::allocator<T>().deallocate(P, N);
  }
  template <class U>
  bool operator==(const TWipingAllocator<U>&) const noexcept {
    return true;
  }
};

using TWipingU32String =
    std::basic_string<char32_t, std::char_traits<char32_t>, TWipingAllocator<char32_t>>;

// Zeroes a string's whole buffer, also past its length where an older, longer value may lie,
// keeping its length and content otherwise as they were: after erasing from it.
template <class S>
void WipeTail(S& Text) {
  const std::size_t length = Text.size();
  Text.resize(Text.capacity());  // the new characters are zeros
  Text.resize(length);
}

// Zeroes a string's whole buffer, then empties it.
template <class S>
void WipeAll(S& Text) {
  Text.resize(Text.capacity());
  SecureZeroMemory(Text.data(), Text.size() * sizeof(typename S::value_type));
  Text.clear();
}

}  // namespace tk
