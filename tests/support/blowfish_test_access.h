// Lets the cipher tests reach the component's internal state and its encoding operations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cipher/Blowfish.h"

struct TBlowfishTestAccess {
  // The subkeys followed by the four S-boxes, as the key schedule left them.
  static std::vector<uint32_t> Schedule(const TBlowfish& B) {
    std::vector<uint32_t> Words(B.PArray, B.PArray + 18);
    for (const auto& Box : B.SBox) Words.insert(Words.end(), Box, Box + 256);
    return Words;
  }

  // Where the subkeys and S-boxes lie inside the object, to look at them after it has gone.
  static std::size_t ScheduleOffset(const TBlowfish& B) {
    return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(B.SBox) -
                                    reinterpret_cast<const unsigned char*>(&B));
  }
  static constexpr std::size_t ScheduleSize = sizeof(TBlowfish::SBox) + sizeof(TBlowfish::PArray);

  static bool KeyReady(const TBlowfish& B) { return B.KeyReady; }
  static bool IVReady(const TBlowfish& B) { return B.IVReady; }
  static std::string IVBlock(const TBlowfish& B) {
    return std::string(reinterpret_cast<const char*>(B.IVBlock), 8);
  }

  // Every byte of the fields that Wipe clears: the flags, the blocks, the boxes and the subkeys.
  static bool KeyMaterialIsZero(const TBlowfish& B) {
    auto Zero = [](const void* P, std::size_t N) {
      const auto* C = static_cast<const unsigned char*>(P);
      for (std::size_t I = 0; I < N; ++I)
        if (C[I] != 0) return false;
      return true;
    };
    return !B.KeyReady && !B.IVReady && Zero(B.IVBlock, sizeof B.IVBlock) &&
           Zero(B.SaveBlock, sizeof B.SaveBlock) && Zero(B.SBox, sizeof B.SBox) &&
           Zero(B.PArray, sizeof B.PArray) && Zero(B.WorkBlock, sizeof B.WorkBlock);
  }
};
