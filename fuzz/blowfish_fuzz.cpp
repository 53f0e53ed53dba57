// Feeds arbitrary cipher text to DecryptString in every mode and both string modes, and checks
// that whatever decrypts also encrypts back to a text that decrypts to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cipher/Blowfish.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  if (Size < 2) return 0;
  // Byte 0: mode and string mode; byte 1: key length; then the key, then the cipher text.
  const auto Mode = static_cast<TCipherMode>(Data[0] & 3);
  const auto StringMode = static_cast<TStringMode>(Data[0] >> 2 & 1);
  const std::size_t KeyLength = 1 + Data[1] % 80;
  if (Size < 2 + KeyLength) return 0;
  const std::string Key(reinterpret_cast<const char*>(Data + 2), KeyLength);
  const std::string Input(reinterpret_cast<const char*>(Data + 2 + KeyLength),
                          Size - 2 - KeyLength);

  TBlowfish Blow(nullptr);
  Blow.CipherMode = Mode;
  Blow.StringMode = StringMode;
  Blow.SetIVString("Pale Harbor");
  if (Blow.SetKeyString(Key) != bfDone) std::abort();
  std::string Plain = "untouched";
  const int32_t Result = Blow.DecryptString(Input, Plain);
  if (Result == bfBadLength) {
    if (Plain != "untouched") std::abort();
    return 0;
  }
  if (Result != bfDone) std::abort();

  std::string Cipher, Again;
  Blow.SetIVString("Pale Harbor");
  if (Blow.EncryptString(Plain, Cipher) != bfDone) std::abort();
  Blow.SetIVString("Pale Harbor");
  if (Blow.DecryptString(Cipher, Again) != bfDone || Again != Plain) std::abort();
  return 0;
}
