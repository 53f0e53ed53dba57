// NAT-PMP through libnatpmp, and this computer's own addresses. Every call waits a bounded time:
// a router that speaks NAT-PMP answers within milliseconds.
#pragma once

#include <chrono>
#include <optional>

#include "toolkit/router/gateway.h"
#include "toolkit/router_address.h"

namespace router {

class TLibNatPmp : public TNatPmpGateway {
 public:
  explicit TLibNatPmp(std::chrono::milliseconds Wait) : FWait(Wait) {}
  TNatPmpAnswer PublicAddress() override;
  TNatPmpAnswer MapTcp(uint16_t Internal, uint16_t External, uint32_t Lifetime) override;

 private:
  std::chrono::milliseconds FWait;
};

// The default gateway, as libnatpmp finds it for NAT-PMP, and this computer's own addresses;
// nothing when there is no gateway.
std::optional<TRouterHost> RouterHost();

class TSystemHost : public THost {
 public:
  std::string LanAddress() override;
  std::string GlobalIpv6() override;
};

}  // namespace router
