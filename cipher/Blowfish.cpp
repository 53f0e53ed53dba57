/*
 * Implements the Blowfish block cipher on 8-byte blocks, with ECB, CBC, CFB and OFB chaining and
 * padded whole-string encryption, optionally text-encoded. SetKeyString runs the key schedule and
 * SetIVString fills the chaining register. The string and block operations refuse to run until a
 * key is set and, in every mode but ECB, until a vector is set. Each block passes through
 * WorkBlock, which LeftHalf and RightHalf point into, while IVBlock carries the chaining state
 * from one block to the next. Wipe zeroes the tables and blocks and clears both ready flags, and
 * the destructor calls it.
 */
#include "cipher/Blowfish.h"

#include <cstring>

#include "base/sysutils.h"
#include "cipher/BlowfishConstants.h"
#include "cipher/CipherText.h"

// The hot paths are inlined into their callers: the key schedule is 521 chained encipherments,
// so every cycle between two rounds shows in the time of a message.
#define BF_INLINE [[gnu::always_inline]] inline

namespace {

constexpr std::size_t BlockSize = 8;

// Big-endian words from bytes and back, through unsigned char (which may view any object).
BF_INLINE uint32_t LoadBigEndian(const void* Source) {
  const auto* B = static_cast<const unsigned char*>(Source);
  return uint32_t{B[0]} << 24 | uint32_t{B[1]} << 16 | uint32_t{B[2]} << 8 | uint32_t{B[3]};
}

BF_INLINE void StoreBigEndian(void* Target, uint32_t Value) {
  auto* B = static_cast<unsigned char*>(Target);
  B[0] = static_cast<unsigned char>(Value >> 24);
  B[1] = static_cast<unsigned char>(Value >> 16);
  B[2] = static_cast<unsigned char>(Value >> 8);
  B[3] = static_cast<unsigned char>(Value);
}

BF_INLINE void CopyBlock(void* Target, const void* Source) {
  std::memcpy(Target, Source, 8);
}

// Goes through memcpy into 64-bit values, so neither pointer needs alignment. Byte order does not
// matter for an XOR.
BF_INLINE void XorBlock(void* Target, const void* Source) {
  uint64_t T, S;
  std::memcpy(&T, Target, 8);
  std::memcpy(&S, Source, 8);
  T ^= S;
  std::memcpy(Target, &T, 8);
}

unsigned char* ByteData(std::string& S) {
  return reinterpret_cast<unsigned char*>(S.data());
}

}  // namespace

TBlowfish::~TBlowfish() {
  Wipe();
}

// ---- Block cipher and key schedule ----

void TBlowfish::InitBoxes() {
  // Every key starts from the same initial tables, so ExpandKey calls this before it mixes in a
  // key.
  std::memcpy(PArray, BlowfishInitialPArray, sizeof PArray);
  std::memcpy(SBox, BlowfishInitialSBox, sizeof SBox);
}

BF_INLINE uint32_t TBlowfish::F(uint32_t X) const {
  // The four bytes of X, from high to low, index the four S-boxes in turn. They are combined by
  // add, xor and add, each wrapping modulo 2^32 as unsigned arithmetic does.
  return ((SBox[0][X >> 24] + SBox[1][X >> 16 & 0xFF]) ^ SBox[2][X >> 8 & 0xFF]) +
         SBox[3][X & 0xFF];
}

BF_INLINE void TBlowfish::FeistelRound(uint32_t& Target, uint32_t Source, int K) const {
  // The subkey goes in first: it does not wait for the table look-ups.
  Target = (Target ^ PArray[K]) ^ F(Source);
}

BF_INLINE void TBlowfish::EncipherRaw() {
  // P[0] is applied before and P[17] after sixteen rounds that use P[1] to P[16]. Writing R to the
  // left half undoes the last round's swap.
  uint32_t L = *LeftHalf ^ PArray[0];
  uint32_t R = *RightHalf;
  FeistelRound(R, L, 1);
  FeistelRound(L, R, 2);
  FeistelRound(R, L, 3);
  FeistelRound(L, R, 4);
  FeistelRound(R, L, 5);
  FeistelRound(L, R, 6);
  FeistelRound(R, L, 7);
  FeistelRound(L, R, 8);
  FeistelRound(R, L, 9);
  FeistelRound(L, R, 10);
  FeistelRound(R, L, 11);
  FeistelRound(L, R, 12);
  FeistelRound(R, L, 13);
  FeistelRound(L, R, 14);
  FeistelRound(R, L, 15);
  FeistelRound(L, R, 16);
  *LeftHalf = R ^ PArray[17];
  *RightHalf = L;
}

BF_INLINE void TBlowfish::DecipherRaw() {
  // The same network run with the subkeys in reverse order, from P[17] down to P[0].
  uint32_t L = *LeftHalf ^ PArray[17];
  uint32_t R = *RightHalf;
  FeistelRound(R, L, 16);
  FeistelRound(L, R, 15);
  FeistelRound(R, L, 14);
  FeistelRound(L, R, 13);
  FeistelRound(R, L, 12);
  FeistelRound(L, R, 11);
  FeistelRound(R, L, 10);
  FeistelRound(L, R, 9);
  FeistelRound(R, L, 8);
  FeistelRound(L, R, 7);
  FeistelRound(R, L, 6);
  FeistelRound(L, R, 5);
  FeistelRound(R, L, 4);
  FeistelRound(L, R, 3);
  FeistelRound(R, L, 2);
  FeistelRound(L, R, 1);
  *LeftHalf = R ^ PArray[0];
  *RightHalf = L;
}

// Length must be at least 1, because Position walks the key bytes and wraps to 0 at Length. The
// 5-byte key "abcde" XORs "abcd" into P[0] and "eabc" into P[1], and so on through all 18 entries.
void TBlowfish::ExpandKey(const std::string& Key, std::size_t Length) {
  InitBoxes();
  const auto* K = reinterpret_cast<const unsigned char*>(Key.data());
  std::size_t Position = 0;
  for (uint32_t& P : PArray) {
    uint32_t Word = 0;
    for (int I = 0; I < 4; ++I) {
      Word = Word << 8 | K[Position];  // unsigned bytes: no sign extension
      if (++Position == Length) Position = 0;
    }
    P ^= Word;
  }

  // Starts from a zero block, and each encipherment feeds the next. Each result's two halves
  // replace the next two table entries: 9 encipherments for the P-array and 512 for the S-boxes,
  // each under the tables changed so far.
  uint32_t Running[2] = {0, 0};
  LeftHalf = &Running[0];
  RightHalf = &Running[1];
  for (int M = 0; M < 18; M += 2) {
    EncipherRaw();
    PArray[M] = Running[0];
    PArray[M + 1] = Running[1];
  }
  for (auto& Box : SBox) {
    for (int M = 0; M < 256; M += 2) {
      EncipherRaw();
      Box[M] = Running[0];
      Box[M + 1] = Running[1];
    }
  }
  // The running block depends on the key, so it is zeroed. The halves are unhooked so that no
  // later call reaches this stack buffer.
  SecureZeroMemory(Running, sizeof Running);
  LeftHalf = RightHalf = nullptr;
}

// The halves hold raw bytes. They are read in place as big-endian words, enciphered, and stored
// back as big-endian bytes, so the result does not depend on the host's byte order.
BF_INLINE void TBlowfish::EncipherBlock() {
  *LeftHalf = LoadBigEndian(LeftHalf);
  *RightHalf = LoadBigEndian(RightHalf);
  EncipherRaw();
  StoreBigEndian(LeftHalf, *LeftHalf);
  StoreBigEndian(RightHalf, *RightHalf);
}

BF_INLINE void TBlowfish::DecipherBlock() {
  *LeftHalf = LoadBigEndian(LeftHalf);
  *RightHalf = LoadBigEndian(RightHalf);
  DecipherRaw();
  StoreBigEndian(LeftHalf, *LeftHalf);
  StoreBigEndian(RightHalf, *RightHalf);
}

// ---- Chaining modes ----

BF_INLINE void TBlowfish::AimHalvesAtWorkBlock() {
  LeftHalf = &WorkBlock[0];
  RightHalf = &WorkBlock[1];
}

void TBlowfish::SetIVString(const std::string& IVString) {
  // Bytes beyond the eighth fold back by XOR: a 10-byte string puts its bytes 9 and 10 onto bytes
  // 1 and 2. An empty string leaves the register zero but still marks it ready.
  std::memset(IVBlock, 0, sizeof IVBlock);
  for (std::size_t I = 0; I < IVString.size(); ++I)
    IVBlock[I % 8] ^= static_cast<uint8_t>(IVString[I]);
  IVReady = true;
}

BF_INLINE void TBlowfish::EncryptBlock() {
  AimHalvesAtWorkBlock();
  switch (CipherMode) {
    case TCipherMode::ECB:
      EncipherBlock();
      break;
    case TCipherMode::CBC:
      XorBlock(WorkBlock, IVBlock);
      EncipherBlock();
      CopyBlock(IVBlock, WorkBlock);
      break;
    case TCipherMode::CFB:  // the register becomes the cipher block
      // SaveBlock keeps the plaintext while the register is enciphered in WorkBlock.
      CopyBlock(SaveBlock, WorkBlock);
      CopyBlock(WorkBlock, IVBlock);
      EncipherBlock();
      XorBlock(WorkBlock, SaveBlock);
      CopyBlock(IVBlock, WorkBlock);
      break;
    case TCipherMode::OFB:  // the register becomes E(register), whatever the data
      CopyBlock(SaveBlock, WorkBlock);
      CopyBlock(WorkBlock, IVBlock);
      EncipherBlock();
      CopyBlock(IVBlock, WorkBlock);
      XorBlock(WorkBlock, SaveBlock);
      break;
  }
}

BF_INLINE void TBlowfish::DecryptBlock() {
  AimHalvesAtWorkBlock();
  switch (CipherMode) {
    case TCipherMode::ECB:
      DecipherBlock();
      break;
    case TCipherMode::CBC:
      // The cipher block is saved before it is deciphered, because it becomes the next register.
      CopyBlock(SaveBlock, WorkBlock);
      DecipherBlock();
      XorBlock(WorkBlock, IVBlock);
      CopyBlock(IVBlock, SaveBlock);
      break;
    case TCipherMode::CFB:
      CopyBlock(SaveBlock, WorkBlock);
      CopyBlock(WorkBlock, IVBlock);
      EncipherBlock();
      XorBlock(WorkBlock, SaveBlock);
      // CFB decryption also enciphers the register. The received cipher block, not the output,
      // becomes the next register.
      CopyBlock(IVBlock, SaveBlock);
      break;
    case TCipherMode::OFB:
      // OFB's keystream does not depend on the data, so decrypting is the same step as encrypting.
      EncryptBlock();
      break;
  }
}

// ---- String operations ----

int32_t TBlowfish::SetKeyString(const std::string& Key) {
  // An empty key is refused before anything is touched, so the earlier key state stays as it was.
  if (Key.empty()) return bfEmptyKey;
  SecureZeroMemory(SaveBlock, sizeof SaveBlock);
  SecureZeroMemory(WorkBlock, sizeof WorkBlock);
  ExpandKey(Key, Key.size());
  KeyReady = true;
  return bfDone;
}

int32_t TBlowfish::CheckReady() const {
  if (!KeyReady) return bfNoKey;
  if (CipherMode != TCipherMode::ECB && !IVReady) return bfNoVector;
  return bfDone;
}

int32_t TBlowfish::EncryptString(const std::string& Input, std::string& Output) {
  if (const int32_t Result = CheckReady(); Result != bfDone) return Result;
  if (Input.empty()) {
    Output.clear();
    return bfDone;
  }
  // Pad to whole blocks: 1 to 8 bytes, each holding the pad's length.
  const std::size_t Whole = Input.size() / BlockSize;
  const std::size_t Tail = Input.size() % BlockSize;
  const std::size_t CipherLength = (Whole + 1) * BlockSize;
  const bool Encode = StringMode == TStringMode::smEncode;
  Output.resize(Encode ? EncodedLength(CipherLength) : CipherLength);

  const char* In = Input.data();
  char* Out = Output.data();
  // Under smEncode, three cipher blocks at a time become 32 characters.
  unsigned char Chunk[3 * BlockSize];
  std::size_t Filled = 0;
  for (std::size_t Block = 0; Block <= Whole; ++Block, In += BlockSize) {
    if (Block < Whole) {
      CopyBlock(WorkBlock, In);
    } else {
      auto* W = reinterpret_cast<unsigned char*>(WorkBlock);
      std::memcpy(W, In, Tail);
      std::memset(W + Tail, static_cast<int>(BlockSize - Tail), BlockSize - Tail);
    }
    EncryptBlock();
    if (!Encode) {
      CopyBlock(Out, WorkBlock);
      Out += BlockSize;
      continue;
    }
    CopyBlock(Chunk + Filled, WorkBlock);
    Filled += BlockSize;
    // The last group may hold only one or two blocks, so it is encoded as soon as the final block
    // is in.
    if (Filled == sizeof Chunk || Block == Whole) {
      Out = EncodeCipherBytes(Chunk, Filled, Out);
      Filled = 0;
    }
  }
  return bfDone;
}

int32_t TBlowfish::DecryptString(const std::string& Input, std::string& Output) {
  if (const int32_t Result = CheckReady(); Result != bfDone) return Result;
  if (Input.empty()) {
    Output.clear();
    return bfDone;
  }
  const bool Encode = StringMode == TStringMode::smEncode;
  const std::size_t CipherLength = Encode ? DecodedLength(Input.size()) : Input.size();
  // Input that does not come to a whole, non-zero number of blocks is rejected before Output is
  // touched.
  if (CipherLength == 0 || CipherLength % BlockSize != 0) return bfBadLength;

  Output.resize(CipherLength);
  unsigned char* Out = ByteData(Output);
  if (Encode)
    DecodeCipherBytes(Input.data(), 0, CipherLength, Out);
  else
    std::memcpy(Out, Input.data(), CipherLength);
  DecryptWholeBlocks(Out, CipherLength / BlockSize);
  // The last byte alone says how much pad to drop; a value outside 1..8 drops one byte.
  const unsigned Last = Out[CipherLength - 1];
  const std::size_t Pad = (Last >= 1 && Last <= BlockSize) ? Last : 1;
  // The pad bytes are zeroed before the resize cuts them off.
  SecureZeroMemory(Out + CipherLength - Pad, Pad);
  Output.resize(CipherLength - Pad);
  return bfDone;
}

BF_INLINE void TBlowfish::DecryptWholeBlocks(unsigned char* Blocks, std::size_t Count) {
  for (std::size_t Offset = 0; Offset < Count * BlockSize; Offset += BlockSize) {
    CopyBlock(WorkBlock, Blocks + Offset);
    DecryptBlock();
    CopyBlock(Blocks + Offset, WorkBlock);
  }
}

// Decrypts Count blocks in place, under the same readiness checks as DecryptString, and removes no
// padding.
int32_t TBlowfish::DecryptBlocks(uint8_t* Blocks, std::size_t Count) {
  if (const int32_t Result = CheckReady(); Result != bfDone) return Result;
  DecryptWholeBlocks(Blocks, Count);
  return bfDone;
}

void TBlowfish::Wipe() {
  // Clearing the flags makes the cipher refuse to run until SetKeyString and, outside ECB,
  // SetIVString are called again.
  KeyReady = false;
  IVReady = false;
  SecureZeroMemory(IVBlock, sizeof IVBlock);
  SecureZeroMemory(SaveBlock, sizeof SaveBlock);
  SecureZeroMemory(SBox, sizeof SBox);
  SecureZeroMemory(PArray, sizeof PArray);
  SecureZeroMemory(WorkBlock, sizeof WorkBlock);
}
