// Which discovered UPnP device is the router: the choice, apart from the network, so that tests
// and the fuzzer give it any discovery answers and descriptions. Only miniupnpc's parsers run
// here; the one request made is Fetch's, and only for a URL that names the router.
#pragma once

#include <miniupnpc/miniupnpc.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/router_address.h"

namespace router {

// A gateway device as miniupnpc describes it, every URL of it checked: what was not checked is
// dropped, so that no call can reach it.
struct TUpnpDevice {
  UPNPUrls urls{};
  IGDdatas data{};
  // This computer's address toward the device, as the fetch of its description saw it.
  std::string local;

  TUpnpDevice() = default;
  ~TUpnpDevice() { FreeUPNPUrls(&urls); }
  TUpnpDevice(const TUpnpDevice&) = delete;
  TUpnpDevice& operator=(const TUpnpDevice&) = delete;
};

// Gets the description at Url, and this computer's address toward it in Local; nothing when no
// proper answer came.
using TFetchDescription =
    std::function<std::optional<std::string>(const std::string& Url, std::string& Local)>;

// The first device of Locations (the discovery's LOCATION URLs, in the order they came) whose
// description URL names the router and whose description names a connection service whose
// control URL is at the router, on the description's own port. Each description is fetched once.
std::unique_ptr<TUpnpDevice> ChooseRouterDevice(const std::vector<std::string>& Locations,
                                                const TRouterHost& Router,
                                                const TFetchDescription& Fetch);

}  // namespace router
