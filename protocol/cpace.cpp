/*
 * Implements the CPace pieces on libsodium: the generator, scalar multiplication, the intermediate
 * key ISK, the MAC key and tags, and the keys and check code expanded from ISK. Every length
 * prefix comes from TLength, so lv_cat, GeneratorPieces and the hashers encode lengths alike.
 * THasher and TMac stream pieces into SHA-512 or HMAC-SHA-512, so secret concatenations need not
 * be built whole, and they wipe their state when destroyed.
 */
#include "protocol/cpace.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace proto {

namespace {

const uint8_t* Bytes(std::string_view S) {
  return reinterpret_cast<const uint8_t*>(S.data());
}

// Unsigned LEB128 of a length: at most 10 bytes for 64 bits.
struct TLength {
  std::array<uint8_t, 10> Bytes{};
  std::size_t Size = 0;
  // Seven bits per byte, low group first, with the high bit set while more follows: 300 gives 0xAC
  // then 0x02, Size 2. The do-while makes 0 a single zero byte, so an empty part still gets a
  // prefix.
  explicit TLength(std::size_t N) {
    do {
      uint8_t b = N & 0x7f;
      N >>= 7;
      if (N) b |= 0x80;
      Bytes[Size++] = b;
    } while (N);
  }
  std::string_view View() const { return {reinterpret_cast<const char*>(Bytes.data()), Size}; }
};

// ZeroPadLength never exceeds 108, because used is at least 20, so the slice taken from here stays
// inside.
constexpr std::array<char, 128> Zeros{};

// Hands the pieces of the generator string to Put in order, so that it can be hashed without
// being held whole.
template <typename TPut>
void GeneratorPieces(std::string_view PRS, std::string_view CI, std::string_view Sid, TPut Put) {
  const std::string_view zeros(Zeros.data(), ZeroPadLength(PRS.size()));
  for (std::string_view part : {DSI, PRS, zeros, CI, Sid}) {
    Put(TLength(part.size()).View());
    Put(part);
  }
}

// SHA-512 fed piece by piece; its state is wiped when it goes.
class THasher {
 public:
  THasher() { crypto_hash_sha512_init(&FState); }
  THasher(const THasher&) = delete;
  THasher& operator=(const THasher&) = delete;
  ~THasher() { sodium_memzero(&FState, sizeof FState); }
  void Put(std::string_view Piece) {
    crypto_hash_sha512_update(&FState, Bytes(Piece), Piece.size());
  }
  void PutLv(std::string_view Part) {
    Put(TLength(Part.size()).View());
    Put(Part);
  }
  THash Final() {
    THash h;
    crypto_hash_sha512_final(&FState, h.data());
    return h;
  }

 private:
  crypto_hash_sha512_state FState;
};

// HMAC-SHA-512 with a key of any length; its state is wiped when it goes.
class TMac {
 public:
  explicit TMac(std::string_view Key) {
    crypto_auth_hmacsha512_init(&FState, Bytes(Key), Key.size());
  }
  TMac(const TMac&) = delete;
  TMac& operator=(const TMac&) = delete;
  ~TMac() { sodium_memzero(&FState, sizeof FState); }
  void Put(std::string_view Piece) {
    crypto_auth_hmacsha512_update(&FState, Bytes(Piece), Piece.size());
  }
  void PutLv(std::string_view Part) {
    Put(TLength(Part.size()).View());
    Put(Part);
  }
  TSecret<crypto_auth_hmacsha512_BYTES> Final() {
    TSecret<crypto_auth_hmacsha512_BYTES> mac;
    crypto_auth_hmacsha512_final(&FState, mac.data());
    return mac;
  }

 private:
  crypto_auth_hmacsha512_state FState;
};

// HMAC(ISK, Info || 01): the first block of HKDF-Expand with PRK = ISK.
TSecret<crypto_auth_hmacsha512_BYTES> Expand(const THash& ISK, std::string_view Info) {
  TMac mac(ISK.View());
  mac.Put(Info);
  mac.Put("\x01");
  return mac.Final();
}

}  // namespace

void SodiumReady() {
  // The function-local static runs sodium_init once, even across threads. Its result is checked on
  // every call, so a failed start throws each time.
  static const int Started = sodium_init();
  if (Started < 0) throw std::runtime_error("libsodium could not start");
}

std::string prepend_len(std::string_view X) {
  std::string out(TLength(X.size()).View());
  out += X;
  return out;
}

std::string lv_cat(std::initializer_list<std::string_view> Parts) {
  std::string out;
  for (std::string_view part : Parts) out += prepend_len(part);
  return out;
}

// With an 8-byte PRS, used = 1 + 1 + 8 + 1 + 17 = 28, so 100 zero bytes are added; once used
// reaches 128, none are.
std::size_t ZeroPadLength(std::size_t PrsLength) {
  const std::size_t used =
      1 + TLength(PrsLength).Size + PrsLength + TLength(DSI.size()).Size + DSI.size();
  return used < 128 ? 128 - used : 0;
}

TSecretBuffer GeneratorString(std::string_view PRS, std::string_view CI, std::string_view Sid) {
  std::size_t size = 0;
  // The first pass only sums the piece sizes, so the buffer is allocated once at its final size;
  // the second pass copies.
  GeneratorPieces(PRS, CI, Sid, [&size](std::string_view Piece) { size += Piece.size(); });
  TSecretBuffer out(size);
  std::size_t at = 0;
  GeneratorPieces(PRS, CI, Sid, [&](std::string_view Piece) {
    // An empty piece may have a null data pointer, and memcpy with null is undefined even for zero
    // bytes.
    if (!Piece.empty()) std::memcpy(out.data() + at, Piece.data(), Piece.size());
    at += Piece.size();
  });
  return out;
}

TElement Generator(std::string_view PRS, std::string_view CI, std::string_view Sid) {
  THasher hasher;
  // Fed the same pieces in the same order as GeneratorString, so the hash equals H of that string
  // without the string existing.
  GeneratorPieces(PRS, CI, Sid, [&hasher](std::string_view Piece) { hasher.Put(Piece); });
  const THash hash = hasher.Final();
  TElement g;
  crypto_core_ristretto255_from_hash(g.data(), hash.data());
  return g;
}

TScalar RandomScalar() {
  SodiumReady();
  TScalar y;
  crypto_core_ristretto255_scalar_random(y.data());
  return y;
}

bool Mult(TElement& Out, const TScalar& y, std::string_view P) {
  // A wrong length is the caller's error and throws; a right-length input that does not decode, or
  // an identity product, returns false instead.
  if (P.size() != ElementBytes) throw std::invalid_argument("an element has 32 bytes");
  if (crypto_scalarmult_ristretto255(Out.data(), y.data(), Bytes(P)) == 0) return true;
  Out.Wipe();
  return false;
}

THash IntermediateKey(std::string_view Sid, const TElement& K, std::string_view Ya,
                      std::string_view ADa, std::string_view Yb, std::string_view ADb) {
  THasher hasher;
  for (std::string_view part : {DSI_ISK, Sid, K.View(), Ya, ADa, Yb, ADb}) hasher.PutLv(part);
  return hasher.Final();
}

THash MacKey(std::string_view Sid, const THash& ISK) {
  THasher hasher;
  // Unlike IntermediateKey, these pieces carry no length prefixes.
  hasher.Put("CPaceMac");
  hasher.Put(Sid);
  hasher.Put(ISK.View());
  return hasher.Final();
}

TTag ConfirmationTag(const THash& MacKey, std::string_view Y, std::string_view AD) {
  TMac mac(MacKey.View());
  mac.PutLv(Y);
  mac.PutLv(AD);
  return mac.Final();
}

bool SameTag(const TTag& Expected, std::string_view Received) {
  // The length is checked first because crypto_verify_64 always reads 64 bytes from Received.
  return Received.size() == TagBytes && crypto_verify_64(Expected.data(), Bytes(Received)) == 0;
}

TKey StreamKey(const THash& ISK, std::string_view Info) {
  const auto block = Expand(ISK, Info);
  return TKey::Of(block.View().substr(0, KeyBytes));
}

std::string CheckCode(const THash& ISK) {
  const auto block = Expand(ISK, INFO_CHECK);
  const uint8_t* b = block.data();
  // Bytes 00 00 01 00 give 256, printed as "0000 0256". After the modulo, each half is below
  // 10000, so the nine characters and the terminator fit in text.
  const uint32_t number =
      (uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | uint32_t{b[3]}) %
      100000000;
  char text[10];
  std::snprintf(text, sizeof text, "%04u %04u", static_cast<unsigned>(number / 10000),
                static_cast<unsigned>(number % 10000));
  return text;
}

}  // namespace proto
