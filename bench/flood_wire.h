// What the flood benches share: the flood an old copy writes, sealed ahead of time, and the
// process's resident memory (bench/resident_memory.h).
#pragma once

#include <string>

#include "bench/resident_memory.h"
#include "cipher/Blowfish.h"
#include "protocol/old_wire.h"
#include "protocol/texts.h"

namespace bench {

// Messages "< flood >: N " + filler, sealed under Password with one key schedule, until Bytes
// are reached; first the join announcement that an old copy sends as it connects.
inline std::string SealedFlood(const std::string& Password, std::size_t Bytes, std::size_t Filler,
                               std::size_t& Count) {
  TBlowfish blow(nullptr);
  blow.SetIVString(std::string(proto::VectorText));
  blow.SetKeyString(Password);
  std::string wire, one;
  blow.EncryptString(proto::JoinAnnouncement("flood"), wire);
  for (Count = 0; wire.size() < Bytes; ++Count) {
    blow.EncryptString("< flood >: " + std::to_string(Count) + " " + std::string(Filler, 'f'), one);
    wire += one;
  }
  blow.Wipe();
  return wire;
}

}  // namespace bench
