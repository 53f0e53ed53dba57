// The choice of the UPnP device among what answered the discovery: what is fetched, and which
// control URLs may ever be asked, for devices that name other hosts.
#include <gtest/gtest.h>

#include <map>

#include "toolkit/router/upnp_device.h"

namespace {

using router::ParseAddress;

const router::TRouterHost kHome{*ParseAddress("10.77.0.1"),
                                {*ParseAddress("10.77.0.2"), *ParseAddress("127.0.0.1")}};

// A description of a gateway device whose services' control URLs are Control (the connection)
// and Firewall (IPv6), under the base URL Base when there is one.
std::string Description(const std::string& Control, const std::string& Firewall = "",
                        const std::string& Base = "") {
  // The nesting goes gateway, then WAN device, then WAN connection device, so a chooser must look
  // below the root device to find the connection service.
  std::string d = "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">";
  // When given, URLBase is the base that relative control URLs resolve against, as the elsewhere
  // cases with "/ctl" rely on.
  if (!Base.empty()) d += "<URLBase>" + Base + "</URLBase>";
  d += "<device><deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
       "<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>"
       "<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1"
       "</deviceType><serviceList><service><serviceType>"
       "urn:schemas-upnp-org:service:WANIPConnection:1</serviceType><controlURL>" +
       Control + "</controlURL></service>";
  // The IPv6 firewall service sits beside the connection service in the same list; an empty
  // Firewall leaves it out.
  if (!Firewall.empty())
    d += "<service><serviceType>urn:schemas-upnp-org:service:WANIPv6FirewallControl:1"
         "</serviceType><controlURL>" +
         Firewall + "</controlURL></service>";
  return d + "</serviceList></device></deviceList></device></deviceList></device></root>";
}

struct Devices {
  std::map<std::string, std::string> descriptions;
  std::vector<std::string> fetched;

  std::unique_ptr<router::TUpnpDevice> Choose(const std::vector<std::string>& Locations) {
    return router::ChooseRouterDevice(
        Locations, kHome,
        [this](const std::string& Url, std::string& Local) -> std::optional<std::string> {
          fetched.push_back(Url);
          Local = "10.77.0.2";
          auto found = descriptions.find(Url);
          if (found == descriptions.end()) return std::nullopt;
          return found->second;
        });
  }
};

TEST(UpnpDevice, DevicesElsewhereAreNeverFetched) {
  Devices lan;
  const std::vector<std::string> elsewhere = {
      "http://10.77.0.3:5000/rootDesc.xml",   "http://127.0.0.1:5000/rootDesc.xml",
      "http://100.128.0.2:5000/rootDesc.xml", "http://169.254.169.254/rootDesc.xml",
      "http://router.lan:5000/rootDesc.xml",  "http://[::1]:5000/rootDesc.xml"};
  for (const std::string& url : elsewhere) lan.descriptions[url] = Description("/ctl");
  EXPECT_EQ(lan.Choose(elsewhere), nullptr);
  EXPECT_TRUE(lan.fetched.empty());
}

TEST(UpnpDevice, TheRouterIsTakenWithItsOwnUrlsOnly) {
  Devices lan;
  const std::string at = "http://10.77.0.1:5000/rootDesc.xml";
  lan.descriptions[at] = Description("/ctl/IPConn", "/ctl/IP6FCtl");
  // Each answer of the device to each kind of search names the one description.
  const auto device = lan.Choose({"http://10.77.0.3:5000/rootDesc.xml", at, at, at});
  ASSERT_NE(device, nullptr);
  // A location repeated three times is fetched once, and the one at another host not at all.
  EXPECT_EQ(lan.fetched, std::vector<std::string>{at});
  // Relative control URLs are joined to the description's scheme, host and port.
  EXPECT_STREQ(device->urls.controlURL, "http://10.77.0.1:5000/ctl/IPConn");
  EXPECT_STREQ(device->urls.controlURL_6FC, "http://10.77.0.1:5000/ctl/IP6FCtl");
  // Services the description lacks stay null.
  EXPECT_EQ(device->urls.controlURL_CIF, nullptr);
  EXPECT_EQ(device->urls.ipcondescURL, nullptr);
  // local is taken from what the fetcher reported.
  EXPECT_EQ(device->local, "10.77.0.2");
}

// A description at the router that sends the requests elsewhere: the device is not taken, or
// without the service that is elsewhere.
TEST(UpnpDevice, ControlUrlsElsewhereAreNeverAsked) {
  const struct {
    const char* control;
    const char* base;
  } elsewhere[] = {
      {"http://127.0.0.1:8080/ctl", ""},        {"http://10.77.0.1:80/ctl", ""},
      {"http://10.77.0.3:5000/ctl", ""},        {"http://100.128.0.2:5000/ctl", ""},
      {"/ctl", "http://127.0.0.1:5000/"},       {"/ctl", "http://10.77.0.1:8080/"},
      {"/ctl", "http://gateway.example:5000/"},
  };
  // Each is rejected: a control URL at another host, or at the gateway on a port other than the
  // description's 5000, and a URLBase that moves "/ctl" to loopback, another port or a host name.
  for (const auto& c : elsewhere) {
    SCOPED_TRACE(std::string(c.base) + c.control);
    Devices lan;
    const std::string at = "http://10.77.0.1:5000/rootDesc.xml";
    lan.descriptions[at] = Description(c.control, "", c.base);
    EXPECT_EQ(lan.Choose({at}), nullptr);
  }
  Devices lan;
  const std::string at = "http://10.77.0.1:5000/rootDesc.xml";
  // A firewall URL elsewhere drops only that service; the connection service at the gateway keeps
  // the device.
  lan.descriptions[at] = Description("/ctl/IPConn", "http://127.0.0.1:5000/fw");
  const auto device = lan.Choose({at});
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->urls.controlURL_6FC, nullptr) << "no pinhole is asked for elsewhere";
}

TEST(UpnpDevice, ADescriptionThatIsNoGatewayIsPassedOver) {
  Devices lan;
  const std::string junk = "http://10.77.0.1:5000/junk.xml";
  const std::string good = "http://10.77.0.1:5000/rootDesc.xml";
  lan.descriptions[junk] = "<root><device><controlURL>/ctl</controlURL></device></root>";
  lan.descriptions[good] = Description("/ctl/IPConn");
  // Locations are tried in order: the missing one fails to fetch, junk names no gateway device or
  // connection service, and the third is taken.
  const auto device = lan.Choose({"http://10.77.0.1:5000/missing.xml", junk, good});
  ASSERT_NE(device, nullptr);
  EXPECT_STREQ(device->urls.controlURL, "http://10.77.0.1:5000/ctl/IPConn");
}

}  // namespace
