// A router of the test's own behind the session's interfaces: it records what was asked and
// answers as the test sets it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "toolkit/router/gateway.h"
#include "toolkit/router/session.h"

namespace routertest {

// What every fake router records, and the end it begins once asked a given thing (as a program
// that is told to end while its router is at work).
struct FakeAsked {
  std::vector<std::string> asked;
  router::TSessionEnd* end = nullptr;
  std::string endOn;  // the beginning of what, once asked, begins the end

  void Ask(const std::string& What) {
    asked.push_back(What);
    if (end && !endOn.empty() && What.rfind(endOn, 0) == 0) end->Begin();
  }
};

struct FakeNatPmp : router::TNatPmpGateway, FakeAsked {
  bool answers = true;
  int code = 0;
  uint32_t epoch = 1000;
  uint8_t address[4] = {100, 128, 0, 1};
  // The port the router grants, 0 for the one asked.
  uint16_t grants = 0;
  uint32_t lifetime = 7200;

  router::TNatPmpAnswer PublicAddress() override {
    Ask("address");
    router::TNatPmpAnswer a;
    if (!answers) return a;
    a.Code = 0;
    a.Epoch = epoch;
    std::copy(address, address + 4, a.Address);
    return a;
  }
  router::TNatPmpAnswer MapTcp(uint16_t Internal, uint16_t External, uint32_t Lifetime) override {
    Ask("map " + std::to_string(Internal) + " " + std::to_string(External) + " " +
        std::to_string(Lifetime));
    router::TNatPmpAnswer a;
    if (!answers) return a;
    a.Code = code;
    a.Epoch = epoch;
    a.ExternalPort = Lifetime == 0 ? 0 : (grants ? grants : External);
    a.Lifetime = Lifetime == 0 ? 0 : lifetime;
    return a;
  }
};

struct FakeUpnp : router::TUpnpGateway, FakeAsked {
  bool present = true;
  std::string local = "10.77.0.2";
  std::string external = "100.128.0.1";
  int addCode = 0;
  bool onlyPermanent = false;
  bool pinholes = false;
  // External port -> "client:port".
  std::map<uint16_t, std::string> mappings;

  bool Discover(std::string& Local) override {
    Ask("discover");
    Local = local;
    return present;
  }
  int ExternalAddress(std::string& Address) override {
    Address = external;
    return 0;
  }
  int AddTcp(uint16_t External, uint16_t Internal, const std::string& Client,
             uint32_t Lease) override {
    Ask("add " + std::to_string(External) + " " + Client + ":" + std::to_string(Internal) + " " +
        std::to_string(Lease));
    if (addCode) return addCode;
    if (onlyPermanent && Lease != 0) return 725;
    const std::string to = Client + ":" + std::to_string(Internal);
    auto held = mappings.find(External);
    if (held != mappings.end() && held->second != to) return 718;
    mappings[External] = to;
    return 0;
  }
  int AddAnyTcp(uint16_t& External, uint16_t Internal, const std::string& Client,
                uint32_t Lease) override {
    Ask("addany " + std::to_string(External));
    uint16_t free = External;
    while (mappings.count(free)) ++free;
    External = free;
    return AddTcp(free, Internal, Client, Lease);
  }
  int MappingOf(uint16_t External, std::string& Client, uint16_t& Internal) override {
    Ask("get " + std::to_string(External));
    auto held = mappings.find(External);
    if (held == mappings.end()) return 714;
    const auto colon = held->second.find(':');
    Client = held->second.substr(0, colon);
    Internal = static_cast<uint16_t>(std::stoi(held->second.substr(colon + 1)));
    return 0;
  }
  int DeleteTcp(uint16_t External) override {
    Ask("delete " + std::to_string(External));
    return mappings.erase(External) ? 0 : 714;
  }
  bool PinholesAllowed() override { return pinholes; }
  int AddPinhole(const std::string& Address, uint16_t Port, uint32_t, std::string& Id) override {
    Ask("pinhole " + Address + " " + std::to_string(Port));
    Id = "7";
    return 0;
  }
  int UpdatePinhole(const std::string& Id, uint32_t) override {
    Ask("update pinhole " + Id);
    return 0;
  }
  int DeletePinhole(const std::string& Id) override {
    Ask("delete pinhole " + Id);
    return 0;
  }
};

struct FakeHost : router::THost {
  std::string lan = "10.77.0.2";
  std::string ipv6;
  std::string LanAddress() override { return lan; }
  std::string GlobalIpv6() override { return ipv6; }
};

}  // namespace routertest
