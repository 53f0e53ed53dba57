// Blowfish deciphering through OpenSSL's libcrypto: the oracle that the cipher target holds the
// component against. Whole blocks in, whole blocks out; the pad stays.
#pragma once

#include <openssl/blowfish.h>

#include <cstring>
#include <string>

#include "cipher/Blowfish.h"

class TOpenSslDecipher {
 public:
  explicit TOpenSslDecipher(const std::string& KeyString) {
    BF_set_key(&FKey, static_cast<int>(KeyString.size()),
               reinterpret_cast<const unsigned char*>(KeyString.data()));
  }

  // The vector text folded onto eight bytes by exclusive or.
  void SetIV(const std::string& IVString) {
    std::memset(FIV, 0, sizeof FIV);
    for (std::size_t i = 0; i < IVString.size(); ++i)
      FIV[i % 8] ^= static_cast<unsigned char>(IVString[i]);
  }

  // Cipher holds whole blocks. CFB and OFB are those of 64-bit feedback.
  std::string Decrypt(TCipherMode Mode, const std::string& Cipher) {
    std::string plain(Cipher.size(), '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(Cipher.data());
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    const long length = static_cast<long>(Cipher.size());
    int num = 0;
    switch (Mode) {
      case TCipherMode::ECB:
        for (long i = 0; i < length; i += 8) BF_ecb_encrypt(in + i, out + i, &FKey, BF_DECRYPT);
        break;
      case TCipherMode::CBC:
        BF_cbc_encrypt(in, out, length, &FKey, FIV, BF_DECRYPT);
        break;
      case TCipherMode::CFB:
        BF_cfb64_encrypt(in, out, length, &FKey, FIV, &num, BF_DECRYPT);
        break;
      case TCipherMode::OFB:
        BF_ofb64_encrypt(in, out, length, &FKey, FIV, &num);
        break;
    }
    return plain;
  }

 private:
  BF_KEY FKey{};
  unsigned char FIV[8] = {};
};
