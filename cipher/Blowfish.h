// TBlowfish: Blowfish over whole strings, with chaining modes and a printable cipher-text form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/classes.h"
#include "cipher/CipherText.h"

enum class TCipherMode : uint8_t { ECB = 0, CBC = 1, CFB = 2, OFB = 3 };
enum class TStringMode : uint8_t { smEncode = 0, smNormal = 1 };

// Result values of SetKeyString, EncryptString and DecryptString.
inline constexpr int32_t bfDone = 0;
inline constexpr int32_t bfNoKey = -1;      // no key loaded
inline constexpr int32_t bfEmptyKey = -2;   // the key string is empty
inline constexpr int32_t bfBadLength = -3;  // cipher bytes not a positive multiple of 8
inline constexpr int32_t bfNoVector = -4;   // chained mode and no vector set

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

  // Whether a key is loaded: SetKeyString succeeded and no Wipe came since.
  bool HasKey() const { return KeyReady; }
  // Deciphers Count whole blocks in place under CipherMode, with no padding to remove: for a
  // reader that cuts a stream of messages itself. The results are those of DecryptString.
  int32_t DecryptBlocks(uint8_t* Blocks, std::size_t Count);

 private:
  friend struct TBlowfishTestAccess;

  // Key schedule.
  void InitBoxes();
  void ExpandKey(const std::string& Key, std::size_t Length);
  // The 16-round network on the two words that LeftHalf and RightHalf designate.
  void EncipherRaw();
  void DecipherRaw();
  void FeistelRound(uint32_t& Target, uint32_t Source, int K) const;
  uint32_t F(uint32_t X) const;
  // One block with big-endian halves: WorkBlock, in place.
  void EncipherBlock();
  void DecipherBlock();
  // One block under CipherMode, advancing IVBlock in the chained modes.
  void EncryptBlock();
  void DecryptBlock();
  void DecryptWholeBlocks(unsigned char* Blocks, std::size_t Count);
  void AimHalvesAtWorkBlock();
  int32_t CheckReady() const;

  bool KeyReady = false;
  bool IVReady = false;
  uint8_t IVBlock[8] = {};
  uint8_t SaveBlock[8] = {};
  uint32_t SBox[4][256] = {};
  uint32_t PArray[18] = {};
  // 8 bytes, held as two words so that LeftHalf and RightHalf can designate its halves as words.
  // Its bytes are read and written through unsigned char, which may view any object.
  uint32_t WorkBlock[2] = {};
  uint32_t* LeftHalf = nullptr;
  uint32_t* RightHalf = nullptr;

 public:
  TCipherMode CipherMode = TCipherMode::ECB;
  TStringMode StringMode = TStringMode::smEncode;
};
