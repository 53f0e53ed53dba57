// What kind of address a router or this computer names: whether others on the internet can
// reach it. Plain C++; the texts come from the network, so nothing here trusts their shape.
// Implemented in toolkit/router/address.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Where the router stands as this computer sees it: the default gateway's address, which
// NAT-PMP asks, and this computer's own addresses, which no router of ours may have.
struct TRouterHost {
  TAddress Gateway;
  std::vector<TAddress> Own;
};

// The port of Url when it names the router itself, else nothing: "http://", the gateway's IPv4
// address in dotted form, a port (80 when none is written) and a path of plain characters. When
// Port is not 0, the URL must name that port: a device's control URLs are at the port that served
// its description, not at another service of the router (its web pages). Anyone on the network
// can answer a discovery and write any URL into a description; no request may follow one to
// this computer itself (loopback, its own addresses), to another host, or to a host name. A
// gateway that no router has (loopback, link-local, unspecified, reserved, documentation) or that
// is one of this computer's own addresses names no router at all.
std::optional<uint16_t> RouterUrlPort(std::string_view Url, const TRouterHost& Router,
                                      uint16_t Port = 0);

inline bool IsPublic(const TAddress& A) {
  return A.Class == TAddressClass::Public;
}

}  // namespace router
