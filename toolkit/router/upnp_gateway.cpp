#include "toolkit/router/upnp_gateway.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/miniwget.h>
#include <miniupnpc/upnpcommands.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/router/natpmp_gateway.h"
#include "toolkit/router/upnp_device.h"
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

struct TMiniUpnp::Device : TUpnpDevice {
  const char* control() const { return urls.controlURL; }
  const char* service() const { return data.first.servicetype; }
};

TMiniUpnp::TMiniUpnp(std::chrono::milliseconds DiscoveryWait) : FWait(DiscoveryWait) {}
TMiniUpnp::~TMiniUpnp() = default;

bool TMiniUpnp::Discover(std::string& Local) {
  FDevice.reset();
  // Only the router is asked: without a gateway there is none.
  const std::optional<TRouterHost> router = RouterHost();
  if (!router) return false;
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
  std::vector<std::string> locations;
  for (const UPNPDev* d = devices; d; d = d->pNext)
    if (d->descURL) locations.emplace_back(d->descURL);
  freeUPNPDevlist(devices);
  // miniupnpc's own choice (UPNP_GetValidIGD) fetches every description and asks every control
  // URL before anyone could look at them: ours checks each URL first.
  std::unique_ptr<TUpnpDevice> chosen = ChooseRouterDevice(
      locations, *router,
      [](const std::string& Url, std::string& From) -> std::optional<std::string> {
        int size = 0, status = 0;
        char local[64] = {};
        void* body = miniwget_getaddr(Url.c_str(), &size, local, sizeof local, 0, &status);
        if (!body) return std::nullopt;
        std::optional<std::string> text;
        if (status == 200 && size > 0) text.emplace(static_cast<const char*>(body), size);
        std::free(body);
        From.assign(local, strnlen(local, sizeof local));
        return text;
      });
  if (!chosen) return false;
  auto device = std::make_unique<Device>();
  std::swap(device->urls, chosen->urls);
  device->data = chosen->data;
  Local = chosen->local;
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
  // The firewall's control URL was checked with the others, and dropped when it was not at the
  // router.
  if (!FDevice || !FDevice->urls.controlURL_6FC || !FDevice->data.IPv6FC.servicetype[0])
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
