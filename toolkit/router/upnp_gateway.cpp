#include "toolkit/router/upnp_gateway.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <charconv>
#include <cstring>

#include "toolkit/router_address.h"

namespace router {

namespace {

// The one description every mapping of ours carries, so that the router's list names it.
constexpr const char* kDescription = "Nuvak";
// miniupnpc's answer when a call never got a proper one.
constexpr int kNoAnswer = -1;

std::string Number(unsigned Value) {
  return std::to_string(Value);
}

// A number the device wrote into a fixed buffer; 0 when it is none.
uint16_t PortIn(const char* Text, std::size_t Size) {
  const std::size_t length = strnlen(Text, Size);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(Text, Text + length, value);
  if (error != std::errc() || end != Text + length || value > 65535) return 0;
  return static_cast<uint16_t>(value);
}

// miniupnpc's codes: its own failures are negative, the device's errors positive.
int Code(int Result) {
  return Result == UPNPCOMMAND_SUCCESS ? 0 : (Result < 0 ? kNoAnswer : Result);
}

}  // namespace

struct TMiniUpnp::Device {
  UPNPUrls urls{};
  IGDdatas data{};
  ~Device() { FreeUPNPUrls(&urls); }
  const char* control() const { return urls.controlURL; }
  const char* service() const { return data.first.servicetype; }
};

TMiniUpnp::TMiniUpnp(std::chrono::milliseconds DiscoveryWait) : FWait(DiscoveryWait) {}
TMiniUpnp::~TMiniUpnp() = default;

bool TMiniUpnp::Discover(std::string& Local) {
  FDevice.reset();
  // Every search goes out at once and the answers are awaited once, so that the whole discovery
  // takes the one wait, not a wait for each kind of device.
  static const char* const kKinds[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:2",
                                       "urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                       "urn:schemas-upnp-org:service:WANIPConnection:2",
                                       "urn:schemas-upnp-org:service:WANIPConnection:1",
                                       "urn:schemas-upnp-org:service:WANPPPConnection:1",
                                       nullptr};
  int error = 0;
  UPNPDev* devices = upnpDiscoverDevices(kKinds, static_cast<int>(FWait.count()), nullptr, nullptr,
                                         UPNP_LOCAL_PORT_ANY, 0, 2, &error, 1);
  if (!devices) return false;
  // Only devices that stand at an address of the network are asked; the rest go to the list
  // that is only freed.
  UPNPDev* kept = nullptr;
  UPNPDev* dropped = nullptr;
  while (devices) {
    UPNPDev* next = devices->pNext;
    UPNPDev*& list = DeviceHostOf(devices->descURL ? devices->descURL : "") ? kept : dropped;
    devices->pNext = list;
    list = devices;
    devices = next;
  }
  freeUPNPDevlist(dropped);
  if (!kept) return false;
  auto device = std::make_unique<Device>();
  char lan[64] = {};
  const int found = UPNP_GetValidIGD(kept, &device->urls, &device->data, lan, sizeof lan);
  freeUPNPDevlist(kept);
  // 1: connected to the internet; 2: it says it is not, but a mapping may still be taken. The
  // description names where the requests go: that, too, must be a device of the network.
  if ((found != 1 && found != 2) || !device->urls.controlURL ||
      !DeviceHostOf(device->urls.controlURL)) {
    if (found != 0) FreeUPNPUrls(&device->urls);
    device->urls = {};
    return false;
  }
  Local.assign(lan, strnlen(lan, sizeof lan));
  FDevice = std::move(device);
  return true;
}

int TMiniUpnp::ExternalAddress(std::string& Address) {
  if (!FDevice) return kNoAnswer;
  char text[40] = {};
  const int r = UPNP_GetExternalIPAddress(FDevice->control(), FDevice->service(), text);
  Address.assign(text, strnlen(text, sizeof text));
  return Code(r);
}

int TMiniUpnp::AddTcp(uint16_t External, uint16_t Internal, const std::string& Client,
                      uint32_t Lease) {
  if (!FDevice) return kNoAnswer;
  return Code(UPNP_AddPortMapping(FDevice->control(), FDevice->service(), Number(External).c_str(),
                                  Number(Internal).c_str(), Client.c_str(), kDescription, "TCP",
                                  nullptr, Number(Lease).c_str()));
}

int TMiniUpnp::AddAnyTcp(uint16_t& External, uint16_t Internal, const std::string& Client,
                         uint32_t Lease) {
  if (!FDevice) return kNoAnswer;
  char reserved[8] = {};
  const int r = UPNP_AddAnyPortMapping(
      FDevice->control(), FDevice->service(), Number(External).c_str(), Number(Internal).c_str(),
      Client.c_str(), kDescription, "TCP", nullptr, Number(Lease).c_str(), reserved);
  External = PortIn(reserved, sizeof reserved);
  return Code(r);
}

int TMiniUpnp::MappingOf(uint16_t External, std::string& Client, uint16_t& Internal) {
  if (!FDevice) return kNoAnswer;
  // The sizes miniupnpc writes into.
  char client[16] = {}, port[6] = {}, description[80] = {}, enabled[4] = {}, lease[16] = {};
  const int r = UPNP_GetSpecificPortMappingEntry(FDevice->control(), FDevice->service(),
                                                 Number(External).c_str(), "TCP", nullptr, client,
                                                 port, description, enabled, lease);
  Client.assign(client, strnlen(client, sizeof client));
  Internal = PortIn(port, sizeof port);
  return Code(r);
}

int TMiniUpnp::DeleteTcp(uint16_t External) {
  if (!FDevice) return kNoAnswer;
  return Code(UPNP_DeletePortMapping(FDevice->control(), FDevice->service(),
                                     Number(External).c_str(), "TCP", nullptr));
}

bool TMiniUpnp::PinholesAllowed() {
  if (!FDevice || !FDevice->urls.controlURL_6FC || !FDevice->data.IPv6FC.servicetype[0] ||
      !DeviceHostOf(FDevice->urls.controlURL_6FC))
    return false;
  int enabled = 0, allowed = 0;
  return UPNP_GetFirewallStatus(FDevice->urls.controlURL_6FC, FDevice->data.IPv6FC.servicetype,
                                &enabled, &allowed) == UPNPCOMMAND_SUCCESS &&
         allowed != 0;
}

int TMiniUpnp::AddPinhole(const std::string& Address, uint16_t Port, uint32_t Lease,
                          std::string& Id) {
  if (!FDevice || !FDevice->urls.controlURL_6FC) return kNoAnswer;
  char id[8] = {};
  // Any remote host and port; TCP is protocol 6.
  const int r =
      UPNP_AddPinhole(FDevice->urls.controlURL_6FC, FDevice->data.IPv6FC.servicetype, "", "0",
                      Address.c_str(), Number(Port).c_str(), "6", Number(Lease).c_str(), id);
  Id.assign(id, strnlen(id, sizeof id));
  return Code(r);
}

int TMiniUpnp::UpdatePinhole(const std::string& Id, uint32_t Lease) {
  if (!FDevice || !FDevice->urls.controlURL_6FC) return kNoAnswer;
  return Code(UPNP_UpdatePinhole(FDevice->urls.controlURL_6FC, FDevice->data.IPv6FC.servicetype,
                                 Id.c_str(), Number(Lease).c_str()));
}

int TMiniUpnp::DeletePinhole(const std::string& Id) {
  if (!FDevice || !FDevice->urls.controlURL_6FC) return kNoAnswer;
  return Code(UPNP_DeletePinhole(FDevice->urls.controlURL_6FC, FDevice->data.IPv6FC.servicetype,
                                 Id.c_str()));
}

}  // namespace router
