// The same string operations written with OpenSSL's libcrypto, as an oracle for the cipher tests
// and the cipher fuzz target.
#pragma once

#include <openssl/blowfish.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>

#include "cipher/Blowfish.h"

// A key schedule and a chaining register, as the component holds them.
struct OpenSslBlowfish {
  BF_KEY Key{};
  unsigned char IV[8] = {};

  explicit OpenSslBlowfish(const std::string& KeyString) {
    BF_set_key(&Key, static_cast<int>(KeyString.size()),
               reinterpret_cast<const unsigned char*>(KeyString.data()));
  }

  // The vector string folded onto eight bytes by exclusive or.
  void SetIV(const std::string& IVString) {
    std::memset(IV, 0, sizeof IV);
    for (std::size_t I = 0; I < IVString.size(); ++I) IV[I % 8] ^= IVString[I];
  }

  // Pad to whole blocks (1..8 bytes of the pad's length) and encrypt; the register moves on.
  std::string Encrypt(TCipherMode Mode, const std::string& Plain) {
    if (Plain.empty()) return {};
    std::string Padded = Plain;
    Padded.append(8 - Plain.size() % 8, static_cast<char>(8 - Plain.size() % 8));
    return Run(Mode, Padded, BF_ENCRYPT);
  }

  // Whole blocks in, whole blocks out: the pad stays. CFB and OFB are those of 64-bit feedback.
  std::string Decrypt(TCipherMode Mode, const std::string& Cipher) {
    return Run(Mode, Cipher, BF_DECRYPT);
  }

 private:
  std::string Run(TCipherMode Mode, const std::string& Blocks, int Direction) {
    std::string Result(Blocks.size(), '\0');
    const auto* In = reinterpret_cast<const unsigned char*>(Blocks.data());
    auto* Out = reinterpret_cast<unsigned char*>(Result.data());
    const long Length = static_cast<long>(Blocks.size());
    int Num = 0;
    switch (Mode) {
      case TCipherMode::ECB:
        for (long I = 0; I < Length; I += 8) BF_ecb_encrypt(In + I, Out + I, &Key, Direction);
        break;
      case TCipherMode::CBC:
        BF_cbc_encrypt(In, Out, Length, &Key, IV, Direction);
        break;
      case TCipherMode::CFB:
        BF_cfb64_encrypt(In, Out, Length, &Key, IV, &Num, Direction);
        break;
      case TCipherMode::OFB:
        BF_ofb64_encrypt(In, Out, Length, &Key, IV, &Num);
        break;
    }
    return Result;
  }
};

// Base64 through libcrypto, moved onto the component's alphabet and without "=" signs.
inline std::string OpenSslEncodeText(const std::string& Bytes) {
  static const std::string Base64 =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  static const std::string Ours =
      "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string Text(4 * ((Bytes.size() + 2) / 3) + 1, '\0');
  const int Length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(Text.data()),
                                     reinterpret_cast<const unsigned char*>(Bytes.data()),
                                     static_cast<int>(Bytes.size()));
  Text.resize(static_cast<std::size_t>(Length));
  std::string Result;
  for (char C : Text)
    if (C != '=') Result += Ours[Base64.find(C)];
  return Result;
}
