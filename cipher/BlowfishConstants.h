// The Blowfish initial values (the hexadecimal digits of pi), copied into every new key schedule.
#pragma once

#include <cstdint>

// P1 to P18 of the published description, indexed 0 to 17.
extern const uint32_t BlowfishInitialPArray[18];
// S-boxes 0 to 3, continuing the digits where the subkeys end.
extern const uint32_t BlowfishInitialSBox[4][256];
