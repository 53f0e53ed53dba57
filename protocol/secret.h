// Bytes that hold a secret: wiped when they go, never copied behind the holder's back.
#pragma once

#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace proto {

// A secret of a fixed length: a scalar, a key, a hash. Zero at first. Moving it moves the bytes
// and wipes the source, so there is never a second copy.
template <std::size_t N>
class TSecret {
 public:
  TSecret() = default;
  TSecret(const TSecret&) = delete;
  TSecret& operator=(const TSecret&) = delete;
  TSecret(TSecret&& Other) noexcept { TakeFrom(Other); }
  TSecret& operator=(TSecret&& Other) noexcept {
    if (this != &Other) TakeFrom(Other);
    return *this;
  }
  ~TSecret() { Wipe(); }

  // From exactly N bytes.
  static TSecret Of(std::string_view Bytes) {
    if (Bytes.size() != N) throw std::invalid_argument("a secret of the wrong length");
    TSecret s;
    std::memcpy(s.FBytes.data(), Bytes.data(), N);
    return s;
  }

  static constexpr std::size_t size() { return N; }
  uint8_t* data() { return FBytes.data(); }
  const uint8_t* data() const { return FBytes.data(); }
  std::string_view View() const { return {reinterpret_cast<const char*>(FBytes.data()), N}; }
  void Wipe() { sodium_memzero(FBytes.data(), N); }

 private:
  void TakeFrom(TSecret& Other) {
    std::memcpy(FBytes.data(), Other.FBytes.data(), N);
    Other.Wipe();
  }

  std::array<uint8_t, N> FBytes{};
};

// A secret whose length is known only at run time, allocated once for at most Capacity bytes
// and never reallocated, so no stale copy is left in freed memory.
class TSecretBuffer {
 public:
  TSecretBuffer() = default;
  explicit TSecretBuffer(std::size_t Capacity)
      : FBytes(Capacity ? std::make_unique<uint8_t[]>(Capacity) : nullptr),
        FCapacity(Capacity),
        FSize(Capacity) {}
  TSecretBuffer(const TSecretBuffer&) = delete;
  TSecretBuffer& operator=(const TSecretBuffer&) = delete;
  TSecretBuffer(TSecretBuffer&& Other) noexcept { TakeFrom(Other); }
  TSecretBuffer& operator=(TSecretBuffer&& Other) noexcept {
    if (this != &Other) {
      Wipe();
      TakeFrom(Other);
    }
    return *this;
  }
  ~TSecretBuffer() { Wipe(); }

  std::size_t size() const { return FSize; }
  std::size_t capacity() const { return FCapacity; }
  bool empty() const { return FSize == 0; }
  uint8_t* data() { return FBytes.get(); }
  const uint8_t* data() const { return FBytes.get(); }
  std::string_view View() const { return {reinterpret_cast<const char*>(FBytes.get()), FSize}; }
  // Keeps the first Size bytes; the memory stays, to be wiped with the rest.
  void Truncate(std::size_t Size) {
    if (Size > FCapacity) throw std::length_error("a secret buffer does not grow");
    FSize = Size;
  }
  // Zeroes every byte and frees the memory.
  void Wipe() {
    if (FBytes) sodium_memzero(FBytes.get(), FCapacity);
    FBytes.reset();
    FCapacity = FSize = 0;
  }

 private:
  void TakeFrom(TSecretBuffer& Other) {
    FBytes = std::move(Other.FBytes);
    FCapacity = Other.FCapacity;
    FSize = Other.FSize;
    Other.FCapacity = Other.FSize = 0;
  }

  std::unique_ptr<uint8_t[]> FBytes;
  std::size_t FCapacity = 0;
  std::size_t FSize = 0;
};

}  // namespace proto
