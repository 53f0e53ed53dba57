/*
 * Classifies IPv4 and IPv6 addresses by the special-purpose block that holds them, turns raw
 * address bytes and text into a TAddress of text, family and class, and checks that a router's URL
 * points at the gateway itself. ParseAddress and both AddressOf functions lead to ClassOfV4 or
 * ClassOfV6; an IPv4-mapped IPv6 address is handed to the IPv4 path. RouterUrlPort uses
 * ParseAddress and the TRouterHost that the caller gathered.
 */
#include "toolkit/router_address.h"

#include <arpa/inet.h>

#include <array>
#include <cstring>

namespace router {

namespace {

struct TRange {
  uint32_t Base;
  int Bits;
  TAddressClass Class;
};

constexpr uint32_t V4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return (uint32_t{a} << 24) | (uint32_t{b} << 16) | (uint32_t{c} << 8) | d;
}

// The special-purpose blocks; the first that holds the address decides.
constexpr TRange kV4Ranges[] = {
    {V4(0, 0, 0, 0), 8, TAddressClass::Unspecified},
    {V4(10, 0, 0, 0), 8, TAddressClass::Private},
    {V4(100, 64, 0, 0), 10, TAddressClass::Shared},
    {V4(127, 0, 0, 0), 8, TAddressClass::Loopback},
    {V4(169, 254, 0, 0), 16, TAddressClass::LinkLocal},
    {V4(172, 16, 0, 0), 12, TAddressClass::Private},
    {V4(192, 0, 0, 0), 24, TAddressClass::Reserved},
    {V4(192, 0, 2, 0), 24, TAddressClass::Documentation},
    {V4(192, 168, 0, 0), 16, TAddressClass::Private},
    {V4(198, 18, 0, 0), 15, TAddressClass::Reserved},
    {V4(198, 51, 100, 0), 24, TAddressClass::Documentation},
    {V4(203, 0, 113, 0), 24, TAddressClass::Documentation},
    {V4(224, 0, 0, 0), 4, TAddressClass::Reserved},
    {V4(240, 0, 0, 0), 4, TAddressClass::Reserved},
};

TAddressClass ClassOfV4(uint32_t a) {
  for (const TRange& r : kV4Ranges) {
    const uint32_t mask = ~uint32_t{0} << (32 - r.Bits);
    if ((a & mask) == r.Base) return r.Class;
  }
  // Nothing in the table matched.
  return TAddressClass::Public;
}

TAddressClass ClassOfV6(const uint8_t b[16]) {
  static constexpr uint8_t kZero[16] = {};
  // With the first 15 bytes zero, a last byte of 1 is loopback, 0 is unspecified, and any other
  // value, such as ::2, is Reserved.
  if (std::memcmp(b, kZero, 15) == 0) {
    return b[15] == 1 ? TAddressClass::Loopback
                      : (b[15] == 0 ? TAddressClass::Unspecified : TAddressClass::Reserved);
  }
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0d && b[3] == 0xb8)
    return TAddressClass::Documentation;
  // This matches both 0xfc and 0xfd as the first byte.
  if ((b[0] & 0xfe) == 0xfc) return TAddressClass::Private;
  // The top two bits of the second byte must be 10, so the address starts with 0xfe80 through
  // 0xfebf.
  if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) return TAddressClass::LinkLocal;
  // Global unicast is 2000::/3; the rest (multicast, the old site-local, unassigned) is not ours.
  if ((b[0] & 0xe0) == 0x20) return TAddressClass::Public;
  return TAddressClass::Reserved;
}

// The address is ten zero bytes and then two 0xff bytes; its last four bytes are the IPv4 address.
bool IsMappedV4(const uint8_t b[16]) {
  static constexpr uint8_t kPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  return std::memcmp(b, kPrefix, 12) == 0;
}

}  // namespace

TAddress AddressOfV4(const uint8_t Bytes[4]) {
  // The buffer is zeroed, so a failing inet_ntop leaves the text empty.
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, Bytes, text, sizeof text);
  const uint32_t a = V4(Bytes[0], Bytes[1], Bytes[2], Bytes[3]);
  return {text, false, ClassOfV4(a)};
}

TAddress AddressOfV6(const uint8_t Bytes[16]) {
  if (IsMappedV4(Bytes)) return AddressOfV4(Bytes + 12);
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(AF_INET6, Bytes, text, sizeof text);
  return {text, true, ClassOfV6(Bytes)};
}

std::optional<TAddress> ParseAddress(std::string_view Text) {
  // The longest text form of an IPv6 address is 45 characters; inet_pton wants a C string, and a
  // NUL inside the text would cut it short.
  std::array<char, INET6_ADDRSTRLEN + 1> buffer{};
  // Rejecting a size equal to the buffer's keeps at least one zero byte after the copy, as the
  // terminator.
  if (Text.empty() || Text.size() >= buffer.size() || Text.find('\0') != Text.npos)
    return std::nullopt;
  std::memcpy(buffer.data(), Text.data(), Text.size());
  uint8_t bytes[16];
  // IPv4 is tried first because AF_INET takes only the dotted form. The returned Text is the
  // canonical form from inet_ntop, which may differ from the input.
  if (inet_pton(AF_INET, buffer.data(), bytes) == 1) return AddressOfV4(bytes);
  if (inet_pton(AF_INET6, buffer.data(), bytes) == 1) return AddressOfV6(bytes);
  return std::nullopt;
}

std::optional<uint16_t> RouterUrlPort(std::string_view Url, const TRouterHost& Router,
                                      uint16_t Port) {
  const TAddress& gateway = Router.Gateway;
  // Only an IPv4 gateway in a private, shared or public block is accepted, and never one of this
  // computer's own addresses.
  if (gateway.V6 ||
      (gateway.Class != TAddressClass::Private && gateway.Class != TAddressClass::Shared &&
       gateway.Class != TAddressClass::Public))
    return std::nullopt;
  for (const TAddress& own : Router.Own)
    if (own.Text == gateway.Text) return std::nullopt;

  constexpr std::string_view kScheme = "http://";
  if (!Url.starts_with(kScheme)) return std::nullopt;
  const std::string_view rest = Url.substr(kScheme.size());
  const std::size_t slash = rest.find('/');
  // With no slash, npos keeps the whole rest as the authority and the path stays empty.
  const std::string_view authority = rest.substr(0, slash);
  const std::string_view path = slash == rest.npos ? std::string_view() : rest.substr(slash);
  // Every byte goes into the request line as it stands: nothing that ends or splits it.
  for (const char c : path) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f) return std::nullopt;
  }
  // The host, as the dotted address itself: no user part, no brackets, no name.
  const std::size_t colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  // An empty host passes this test but fails in ParseAddress. A user part such as "u@" or a name
  // fails here.
  if (host.find_first_not_of("0123456789.") != host.npos) return std::nullopt;
  const std::optional<TAddress> address = ParseAddress(host);
  // Comparing with the canonical text rejects any host spelling that inet_ntop would not produce.
  if (!address || address->V6 || address->Text != gateway.Text || host != address->Text)
    return std::nullopt;
  uint16_t port = 80;
  if (colon != authority.npos) {
    const std::string_view digits = authority.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != digits.npos)
      return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
    if (value == 0 || value > 65535) return std::nullopt;
    port = static_cast<uint16_t>(value);
  }
  if (Port != 0 && port != Port) return std::nullopt;
  return port;
}

}  // namespace router
