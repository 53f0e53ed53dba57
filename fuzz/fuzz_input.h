// What the fuzz targets share: reading an input as a sequence of choices, the check that stops a
// run, and the values that the seed generator must agree on with the targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Takes bytes from the front of one input; past its end every byte reads as 0.
class TFuzzInput {
 public:
  TFuzzInput(const uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}
  bool Empty() const { return FAt >= FSize; }
  uint8_t Byte() { return Empty() ? 0 : FData[FAt++]; }
  // Up to Count bytes, fewer when the input ends first.
  std::string Bytes(std::size_t Count) {
    const std::size_t n = Count < FSize - FAt ? Count : FSize - FAt;
    std::string s(reinterpret_cast<const char*>(FData + FAt), n);
    FAt += n;
    return s;
  }
  std::string Rest() { return Bytes(FSize - FAt); }

 private:
  const uint8_t* FData;
  std::size_t FSize;
  std::size_t FAt = 0;
};

// An invariant that does not hold ends the run as a crash, with its name on stderr.
inline void Require(bool Holds, const char* What) {
  if (Holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", What);
  std::abort();
}

// The passwords of the message reader target, chosen by the input's first byte; the empty one is
// a component with no key loaded. A message sealed under another password is not ours.
inline constexpr std::string_view ReaderPasswords[] = {"harbor lights", "k", ""};
inline constexpr std::string_view ForeignPassword = "another password";

// The key of the cipher seeds.
inline constexpr std::string_view SeedKey = "harbor lights";
