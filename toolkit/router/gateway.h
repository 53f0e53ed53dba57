// The router as the session sees it: the calls of the two protocols, each bounded in time by
// whoever implements them. The real ones stand on libnatpmp and miniupnpc; tests put fakes in.
#pragma once

#include <cstdint>
#include <string>

namespace router {

struct TNatPmpAnswer {
  // 0: the router agreed; 1 to 5 and above: the router's result code; negative: no answer.
  int Code = -1;
  // Seconds since the router's mappings began (its epoch), with every answer.
  uint32_t Epoch = 0;
  uint16_t ExternalPort = 0;
  uint32_t Lifetime = 0;
  uint8_t Address[4] = {};  // of a public address request, network order
};

class TNatPmpGateway {
 public:
  virtual ~TNatPmpGateway() = default;
  virtual TNatPmpAnswer PublicAddress() = 0;
  // Lifetime 0 takes the mapping back.
  virtual TNatPmpAnswer MapTcp(uint16_t Internal, uint16_t External, uint32_t Lifetime) = 0;
};

// UPnP calls return 0 on success, else the UPnP error code or a negative number when the
// device did not answer as one.
class TUpnpGateway {
 public:
  virtual ~TUpnpGateway() = default;
  // Finds an internet gateway device; Local gets this computer's address toward it.
  virtual bool Discover(std::string& Local) = 0;
  virtual int ExternalAddress(std::string& Address) = 0;
  // Lease 0 asks for a permanent mapping.
  virtual int AddTcp(uint16_t External, uint16_t Internal, const std::string& Client,
                     uint32_t Lease) = 0;
  // Lets the router choose the outside port (IGD 2); it comes back in External.
  virtual int AddAnyTcp(uint16_t& External, uint16_t Internal, const std::string& Client,
                        uint32_t Lease) = 0;
  // Where the router's port External leads (714: nowhere).
  virtual int MappingOf(uint16_t External, std::string& Client, uint16_t& Internal) = 0;
  virtual int DeleteTcp(uint16_t External) = 0;
  // Whether the device has IPv6 firewall control and lets us open pinholes in it.
  virtual bool PinholesAllowed() = 0;
  virtual int AddPinhole(const std::string& Address, uint16_t Port, uint32_t Lease,
                         std::string& Id) = 0;
  virtual int UpdatePinhole(const std::string& Id, uint32_t Lease) = 0;
  virtual int DeletePinhole(const std::string& Id) = 0;
};

// This computer's own addresses.
class THost {
 public:
  virtual ~THost() = default;
  // Its IPv4 address toward its default gateway; empty when it has none.
  virtual std::string LanAddress() = 0;
  // A global IPv6 address that is not a temporary one; empty when it has none.
  virtual std::string GlobalIpv6() = 0;
};

}  // namespace router
