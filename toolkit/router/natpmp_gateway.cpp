/*
 * Speaks NAT-PMP through libnatpmp, with a fresh handle and socket for each request, and finds
 * this computer's addresses toward the default gateway. Await bounds every exchange by the
 * configured wait and keeps only an answer that matches the request. RouterHost and LanAddress
 * take the gateway from the handle that libnatpmp sets up.
 */
#include "toolkit/router/natpmp_gateway.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <natpmp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "toolkit/router_address.h"

namespace router {

namespace {

// libnatpmp hands the router's result codes back as its own negative errors.
int RouterCode(int Error) {
  // Only the library's router-error codes map to positive values. 99 keeps an undefined router
  // error in the positive range that reads as the router's code.
  switch (Error) {
    case NATPMP_ERR_UNSUPPORTEDVERSION:
      return 1;
    case NATPMP_ERR_NOTAUTHORIZED:
      return 2;
    case NATPMP_ERR_NETWORKFAILURE:
      return 3;
    case NATPMP_ERR_OUTOFRESOURCES:
      return 4;
    case NATPMP_ERR_UNSUPPORTEDOPCODE:
      return 5;
    case NATPMP_ERR_UNDEFINEDERROR:
      return 99;
    default:
      return -1;  // no answer, or not one from a router
  }
}

// Owns one natpmp_t and closes it only if initnatpmp succeeded. It is not copyable, so the socket
// is closed once. Callers check Ok before using get or the arrow.
class TNatPmpHandle {
 public:
  TNatPmpHandle() { FOk = initnatpmp(&FHandle, 0, 0) == 0; }
  ~TNatPmpHandle() {
    if (FOk) closenatpmp(&FHandle);
  }
  TNatPmpHandle(const TNatPmpHandle&) = delete;
  TNatPmpHandle& operator=(const TNatPmpHandle&) = delete;
  bool Ok() const { return FOk; }
  natpmp_t* operator->() { return &FHandle; }
  natpmp_t* get() { return &FHandle; }

 private:
  natpmp_t FHandle{};
  bool FOk = false;
};

// Waits for the answer to the request just sent, retrying as libnatpmp does, until Wait is over.
TNatPmpAnswer Await(TNatPmpHandle& Handle, int Type, std::chrono::milliseconds Wait,
                    uint16_t Internal) {
  using Clock = std::chrono::steady_clock;
  // A Code of -1 stays in the answer unless a reply arrives before this deadline.
  const Clock::time_point end = Clock::now() + Wait;
  TNatPmpAnswer answer;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - Clock::now());
    if (left.count() <= 0) return answer;
    timeval timeout{};
    if (getnatpmprequesttimeout(Handle.get(), &timeout) != 0) return answer;
    const long long libraryWait = timeout.tv_sec * 1000000LL + timeout.tv_usec;
    // The library's retry timeout is clamped to between zero and the time left. For example, with
    // 250 ms to the next retry and 100 ms left, select waits 100 ms.
    const long long wait = std::min<long long>(std::max(libraryWait, 0LL), left.count());
    timeval bounded{static_cast<time_t>(wait / 1000000), static_cast<suseconds_t>(wait % 1000000)};
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(Handle->s, &fds);
    select(Handle->s + 1, &fds, nullptr, nullptr, &bounded);
    natpmpresp_t response{};
    // After a timeout this call resends on the library's schedule and returns NATPMP_TRYAGAIN,
    // which loops back.
    const int r = readnatpmpresponseorretry(Handle.get(), &response);
    if (r == NATPMP_TRYAGAIN) continue;
    if (r != 0) {
      answer.Code = RouterCode(r);
      answer.Epoch = response.epoch;
      return answer;
    }
    // An answer to another question is no answer to ours.
    if (response.type != Type) return answer;
    // A mapping answer for another private port would belong to another request, so it is left as
    // no answer.
    if (Type == NATPMP_RESPTYPE_TCPPORTMAPPING &&
        response.pnu.newportmapping.privateport != Internal)
      return answer;
    answer.Code = 0;
    answer.Epoch = response.epoch;
    if (Type == NATPMP_RESPTYPE_PUBLICADDRESS) {
      std::memcpy(answer.Address, &response.pnu.publicaddress.addr, 4);
    } else {
      answer.ExternalPort = response.pnu.newportmapping.mappedpublicport;
      answer.Lifetime = response.pnu.newportmapping.lifetime;
    }
    return answer;
  }
}

}  // namespace

TNatPmpAnswer TLibNatPmp::PublicAddress() {
  TNatPmpHandle handle;
  // When the handle or the send fails, the default answer carries Code -1.
  if (!handle.Ok() || sendpublicaddressrequest(handle.get()) < 0) return {};
  return Await(handle, NATPMP_RESPTYPE_PUBLICADDRESS, FWait, 0);
}

TNatPmpAnswer TLibNatPmp::MapTcp(uint16_t Internal, uint16_t External, uint32_t Lifetime) {
  TNatPmpHandle handle;
  if (!handle.Ok() || sendnewportmappingrequest(handle.get(), NATPMP_PROTOCOL_TCP, Internal,
                                                External, Lifetime) < 0)
    return {};
  // Internal goes to Await so that it can match the answer's private port.
  return Await(handle, NATPMP_RESPTYPE_TCPPORTMAPPING, FWait, Internal);
}

std::optional<TRouterHost> RouterHost() {
  TNatPmpHandle handle;
  if (!handle.Ok()) return std::nullopt;
  uint8_t bytes[4];
  // The gateway is in network byte order, which AddressOfV4 reads byte by byte.
  std::memcpy(bytes, &handle->gateway, 4);
  TRouterHost router{AddressOfV4(bytes), {}};
  ifaddrs* list = nullptr;
  // Without the list of its own addresses no URL could be told from this computer's own.
  if (getifaddrs(&list) != 0) return std::nullopt;
  // Loopback and every other interface are included, so RouterUrlPort can reject a URL that points
  // at this computer.
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr) continue;
    if (a->ifa_addr->sa_family == AF_INET) {
      std::memcpy(bytes, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, 4);
      router.Own.push_back(AddressOfV4(bytes));
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      router.Own.push_back(
          AddressOfV6(reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr.s6_addr));
    }
  }
  freeifaddrs(list);
  return router;
}

std::string TSystemHost::LanAddress() {
  // The address the system would send from toward the default gateway; connecting a datagram
  // socket sends nothing.
  TNatPmpHandle handle;
  if (!handle.Ok()) return {};
  // SOCK_CLOEXEC keeps the socket out of any child process.
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return {};
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(NATPMP_PORT);
  to.sin_addr.s_addr = handle->gateway;
  sockaddr_in from{};
  socklen_t length = sizeof from;
  std::string text;
  // For a datagram socket, connect only chooses the route; getsockname then gives the source
  // address. On any failure the text stays empty.
  if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&from), &length) == 0) {
    uint8_t bytes[4];
    std::memcpy(bytes, &from.sin_addr, 4);
    text = AddressOfV4(bytes).Text;
  }
  close(s);
  return text;
}

}  // namespace router
