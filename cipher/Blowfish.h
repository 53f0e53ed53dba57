// TBlowfish: Blowfish over whole strings, with chaining modes and a printable cipher-text form.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/classes.h"

enum class TCipherMode : uint8_t { ECB = 0, CBC = 1, CFB = 2, OFB = 3 };
enum class TStringMode : uint8_t { smEncode = 0, smNormal = 1 };

// Result values of SetKeyString, EncryptString and DecryptString.
inline constexpr int32_t bfDone = 0;
inline constexpr int32_t bfNoKey = -1;       // no key loaded
inline constexpr int32_t bfEmptyKey = -2;    // the key string is empty
inline constexpr int32_t bfBadLength = -3;   // cipher bytes not a positive multiple of 8
inline constexpr int32_t bfNoVector = -4;    // chained mode and no vector set

class TBlowfish : public TComponent {
 public:
  using TComponent::TComponent;
  // Clears the key material when the component goes.
  ~TBlowfish() override;

  void SetIVString(const std::string& IVString);
  int32_t SetKeyString(const std::string& Key);
  int32_t EncryptString(const std::string& Input, std::string& Output);
  int32_t DecryptString(const std::string& Input, std::string& Output);
  void Wipe();

  // (private state and operations: filled in by the cipher implementation)

 public:
  TCipherMode CipherMode = TCipherMode::ECB;
  TStringMode StringMode = TStringMode::smEncode;
};
