#include "toolkit/router/upnp_device.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace router {

namespace {

void Drop(char*& Url) {
  std::free(Url);
  Url = nullptr;
}

}  // namespace

std::unique_ptr<TUpnpDevice> ChooseRouterDevice(const std::vector<std::string>& Locations,
                                                const TRouterHost& Router,
                                                const TFetchDescription& Fetch) {
  std::vector<std::string> fetched;
  for (const std::string& location : Locations) {
    const std::optional<uint16_t> port = RouterUrlPort(location, Router);
    if (!port) continue;
    // A device answers once for each kind of search, all with the one description.
    if (std::find(fetched.begin(), fetched.end(), location) != fetched.end()) continue;
    fetched.push_back(location);
    std::string local;
    const std::optional<std::string> description = Fetch(location, local);
    if (!description || description->size() > std::numeric_limits<int>::max()) continue;
    auto device = std::make_unique<TUpnpDevice>();
    parserootdesc(description->data(), static_cast<int>(description->size()), &device->data);
    // miniupnpc keeps only a WANIPConnection or WANPPPConnection service here.
    if (!device->data.first.servicetype[0]) continue;
    GetUPNPUrls(&device->urls, &device->data, location.c_str(), 0);
    UPNPUrls& urls = device->urls;
    if (!urls.controlURL || !RouterUrlPort(urls.controlURL, Router, *port)) continue;
    // Never asked by us; gone, so that nothing can be.
    Drop(urls.ipcondescURL);
    Drop(urls.controlURL_CIF);
    if (urls.controlURL_6FC && !RouterUrlPort(urls.controlURL_6FC, Router, *port))
      Drop(urls.controlURL_6FC);
    device->local = local;
    return device;
  }
  return nullptr;
}

}  // namespace router
