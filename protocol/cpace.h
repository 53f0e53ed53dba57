// CPace on ristretto255 with SHA-512 (initiator-responder), the key confirmation and the keys of
// the secure channel, every primitive a libsodium call. Secret results come in TSecret, which
// wipes them; inputs are byte strings.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "protocol/secret.h"

namespace proto {

using namespace std::string_view_literals;

// A zero byte, "NVK", the protocol's version.
inline constexpr std::string_view HEADER = "\0NVK\1"sv;
inline constexpr std::string_view DSI = "CPaceRistretto255"sv;
inline constexpr std::string_view DSI_ISK = "CPaceRistretto255_ISK"sv;
// lv_cat("nuvak chat", "initiator", "responder")
inline constexpr std::string_view CI =
    "\x0a"
    "nuvak chat"
    "\x09"
    "initiator"
    "\x09"
    "responder"sv;
// Implied by the role, never sent.
inline constexpr std::string_view ADa = "\0NVK\1A"sv;
inline constexpr std::string_view ADb = "\0NVK\1B"sv;
inline constexpr std::string_view INFO_AB = "nuvak 1 initiator to responder"sv;
inline constexpr std::string_view INFO_BA = "nuvak 1 responder to initiator"sv;
inline constexpr std::string_view INFO_CHECK = "nuvak 1 check code"sv;
// Bytes of plain text in one frame at most.
inline constexpr std::size_t MAX_LINE = 4194304;

inline constexpr std::size_t SidBytes = 16;
inline constexpr std::size_t ScalarBytes = 32;
inline constexpr std::size_t ElementBytes = 32;
inline constexpr std::size_t HashBytes = 64;
inline constexpr std::size_t TagBytes = 64;
inline constexpr std::size_t KeyBytes = 32;

using TScalar = TSecret<ScalarBytes>;
using TElement = TSecret<ElementBytes>;
using THash = TSecret<HashBytes>;
using TTag = TSecret<TagBytes>;
using TKey = TSecret<KeyBytes>;

// Readies libsodium once (its fastest implementations, its random source). Throws when it
// cannot start.
void SodiumReady();

// The length of X as unsigned LEB128, then X.
std::string prepend_len(std::string_view X);
// prepend_len of each part, one after the other.
std::string lv_cat(std::initializer_list<std::string_view> Parts);

// z: the zero bytes that fill the generator string's first 128-byte block.
std::size_t ZeroPadLength(std::size_t PrsLength);
// lv_cat(DSI, PRS, zeros(z), CI, sid).
TSecretBuffer GeneratorString(std::string_view PRS, std::string_view CI, std::string_view Sid);
// g = from_hash(H(the generator string)); the string itself is never held whole.
TElement Generator(std::string_view PRS, std::string_view CI, std::string_view Sid);

// A fresh random scalar.
TScalar RandomScalar();
// mult(y, P). False when P does not decode or the product is the identity; Out is then zero.
[[nodiscard]] bool Mult(TElement& Out, const TScalar& y, std::string_view P);

// ISK = H(lv_cat(DSI_ISK, sid, K) || lv_cat(Ya, ADa) || lv_cat(Yb, ADb)).
THash IntermediateKey(std::string_view Sid, const TElement& K, std::string_view Ya,
                      std::string_view ADa, std::string_view Yb, std::string_view ADb);
// mac_key = H("CPaceMac" || sid || ISK).
THash MacKey(std::string_view Sid, const THash& ISK);
// Ta or Tb: HMAC(mac_key, lv_cat(Y, AD)).
TTag ConfirmationTag(const THash& MacKey, std::string_view Y, std::string_view AD);
// Whether a received tag is the expected one, in constant time.
bool SameTag(const TTag& Expected, std::string_view Received);
// key_ab (INFO_AB) or key_ba (INFO_BA): the first 32 bytes of HMAC(ISK, Info || 01).
TKey StreamKey(const THash& ISK, std::string_view Info);
// The first 4 bytes of HMAC(ISK, INFO_CHECK || 01), big-endian, modulo 10^8, as "0421 9377".
std::string CheckCode(const THash& ISK);

}  // namespace proto
