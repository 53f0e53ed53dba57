// What kind of address a router or this computer names: whether others on the internet can
// reach it. Plain C++; the texts come from the network, so nothing here trusts their shape.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace router {

enum class TAddressClass : uint8_t {
  Public,         // reachable from the internet
  Private,        // 10/8, 172.16/12, 192.168/16, fc00::/7
  Shared,         // the providers' shared space, 100.64.0.0/10
  Documentation,  // 192.0.2/24, 198.51.100/24, 203.0.113/24, 2001:db8::/32
  Loopback,       // 127/8, ::1
  LinkLocal,      // 169.254/16, fe80::/10
  Unspecified,    // 0.0.0.0/8, ::
  Reserved,       // multicast, 240/4, benchmarking and the rest no router hands out as its own
};

struct TAddress {
  // The plain text form: dotted for IPv4 (also when written as ::ffff:a.b.c.d), compressed for
  // IPv6, so that what is shown never carries more than the address.
  std::string Text;
  bool V6 = false;
  TAddressClass Class = TAddressClass::Reserved;
};

// The address that Text holds, with nothing before or after it; nothing when it is not one.
std::optional<TAddress> ParseAddress(std::string_view Text);

// From the four bytes in network order, or the sixteen.
TAddress AddressOfV4(const uint8_t Bytes[4]);
TAddress AddressOfV6(const uint8_t Bytes[16]);

// The host of a device's description URL ("http://192.168.1.1:5000/rootDesc.xml"), when it is
// an IPv4 address that a device of the network may have: anyone on the network can answer a
// discovery, and a URL that names this computer itself (loopback), a host name or no address
// at all must not make us fetch from there.
std::optional<TAddress> DeviceHostOf(std::string_view Url);

inline bool IsPublic(const TAddress& A) {
  return A.Class == TAddressClass::Public;
}

}  // namespace router
