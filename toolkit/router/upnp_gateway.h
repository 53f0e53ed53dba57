// UPnP IGD, versions 1 and 2, through miniupnpc. Discovery waits a bounded time; miniupnpc bounds
// each of its sockets' waits itself.
#pragma once

#include <chrono>
#include <memory>

#include "toolkit/router/gateway.h"

namespace router {

// Each call except Discover and PinholesAllowed answers -1 while no device is chosen. Discover
// drops the device it had before it searches, so a failed discovery leaves none.
class TMiniUpnp : public TUpnpGateway {
 public:
  explicit TMiniUpnp(std::chrono::milliseconds DiscoveryWait);
  ~TMiniUpnp() override;

  bool Discover(std::string& Local) override;
  int ExternalAddress(std::string& Address) override;
  int AddTcp(uint16_t External, uint16_t Internal, const std::string& Client,
             uint32_t Lease) override;
  int AddAnyTcp(uint16_t& External, uint16_t Internal, const std::string& Client,
                uint32_t Lease) override;
  int MappingOf(uint16_t External, std::string& Client, uint16_t& Internal) override;
  int DeleteTcp(uint16_t External) override;
  bool PinholesAllowed() override;
  int AddPinhole(const std::string& Address, uint16_t Port, uint32_t Lease,
                 std::string& Id) override;
  int UpdatePinhole(const std::string& Id, uint32_t Lease) override;
  int DeletePinhole(const std::string& Id) override;

 private:
  // Defined with the calls: a TUpnpDevice with accessors for the connection service's control URL
  // and type.
  struct Device;
  // Passed in milliseconds to the discovery as its one wait.
  std::chrono::milliseconds FWait;
  std::unique_ptr<Device> FDevice;
};

}  // namespace router
