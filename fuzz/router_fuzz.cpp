// Discovery answers and descriptions that name the router, other hosts, this computer and host
// names, through the choice of the UPnP device. A router that answers anything: NAT-PMP codes,
// ports, lifetimes and epochs, UPnP codes, outside addresses and mapping entries, all taken from
// the input, through a session that opens, renews at times of the input's choosing and closes.
// Every result must make notes that show only addresses that parse, on one line each; a text given
// to the address reader comes back, once parsed, as itself.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "chat/router_notes.h"
#include "fuzz_input.h"
#include "toolkit/router/session.h"
#include "toolkit/router/upnp_device.h"
#include "toolkit/router_address.h"

namespace {

struct TFuzzNatPmp : router::TNatPmpGateway {
  explicit TFuzzNatPmp(TFuzzInput& In) : in(In) {}
  router::TNatPmpAnswer Answer() {
    router::TNatPmpAnswer a;
    const uint8_t kind = in.Byte();
    a.Code = kind < 64 ? 0 : (kind < 128 ? -1 : kind % 8);
    a.Epoch = static_cast<uint32_t>(in.Byte()) << 8 | in.Byte();
    a.ExternalPort = static_cast<uint16_t>(in.Byte() << 8 | in.Byte());
    a.Lifetime = static_cast<uint32_t>(in.Byte()) << 4;
    for (uint8_t& b : a.Address) b = in.Byte();
    return a;
  }
  router::TNatPmpAnswer PublicAddress() override { return Answer(); }
  router::TNatPmpAnswer MapTcp(uint16_t, uint16_t, uint32_t) override { return Answer(); }
  TFuzzInput& in;
};

struct TFuzzUpnp : router::TUpnpGateway {
  explicit TFuzzUpnp(TFuzzInput& In) : in(In) {}
  int Code() {
    const uint8_t b = in.Byte();
    static constexpr int kCodes[] = {0, 0, 0, -1, 402, 501, 606, 714, 718, 724, 725, 728, 729};
    return kCodes[b % (sizeof kCodes / sizeof kCodes[0])];
  }
  std::string Text() { return in.Bytes(in.Byte() % 48); }
  bool Discover(std::string& Local) override {
    Local = Text();
    return in.Byte() & 1;
  }
  int ExternalAddress(std::string& Address) override {
    Address = Text();
    return Code();
  }
  int AddTcp(uint16_t, uint16_t, const std::string&, uint32_t) override { return Code(); }
  int AddAnyTcp(uint16_t& External, uint16_t, const std::string&, uint32_t) override {
    External = static_cast<uint16_t>(in.Byte() << 8 | in.Byte());
    return Code();
  }
  int MappingOf(uint16_t, std::string& Client, uint16_t& Internal) override {
    Client = Text();
    Internal = static_cast<uint16_t>(in.Byte() << 8 | in.Byte());
    return Code();
  }
  int DeleteTcp(uint16_t) override { return Code(); }
  bool PinholesAllowed() override { return in.Byte() & 1; }
  int AddPinhole(const std::string&, uint16_t, uint32_t, std::string& Id) override {
    Id = Text();
    return Code();
  }
  int UpdatePinhole(const std::string&, uint32_t) override { return Code(); }
  int DeletePinhole(const std::string&) override { return Code(); }
  TFuzzInput& in;
};

struct TFuzzHost : router::THost {
  explicit TFuzzHost(TFuzzInput& In) : in(In) {}
  std::string LanAddress() override { return in.Byte() & 1 ? "192.168.1.20" : ""; }
  std::string GlobalIpv6() override { return in.Byte() & 1 ? "2a00:1450::5" : ""; }
  TFuzzInput& in;
};

void CheckNotes(const router::TResult& Result) {
  if (Result.Outcome == router::TOutcome::Opened) {
    Require(Result.ExternalPort != 0, "an opened port is a port");
    const auto parsed = router::ParseAddress(Result.External.Text);
    Require(parsed.has_value() && parsed->Text == Result.External.Text,
            "the outside address shown is one that parses");
  }
  for (const std::string& note : RouterNotes(Result)) {
    Require(note.rfind("*** ", 0) == 0, "a note begins as the window's notes do");
    Require(std::none_of(note.begin(), note.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
            "a note is one line of plain text");
  }
}

// The hosts that discovery answers and descriptions name: the router (at its description's port
// and at others), this computer, other hosts of the network and outside, other spellings, names.
constexpr const char* kHosts[] = {
    "10.77.0.1:5000",  "10.77.0.1:5000",          "10.77.0.1",       "10.77.0.1:80",
    "127.0.0.1:5000",  "10.77.0.2:5000",          "10.77.0.3:5000",  "100.128.0.2",
    "[::1]:5000",      "router.lan:5000",         "169.254.169.254", "[::ffff:10.77.0.1]:5000",
    "010.77.0.1:5000", "10.77.0.1@127.0.0.1:5000"};

std::string UrlOf(TFuzzInput& In) {
  const uint8_t b = In.Byte();
  if (b >= 0xe0) return In.Bytes(In.Byte() % 64);
  return "http://" + std::string(kHosts[b % std::size(kHosts)]) + "/" + In.Bytes(In.Byte() % 12);
}

// A gateway's description, its URLs of the input's choosing, or any bytes.
std::string DescriptionOf(TFuzzInput& In) {
  const uint8_t b = In.Byte();
  if (b >= 0xe0) return In.Bytes(In.Byte() * 4);
  auto control = [&In](uint8_t How) {
    return How & 1 ? UrlOf(In) : "/" + In.Bytes(In.Byte() % 12);
  };
  std::string d = "<root>";
  if (b & 0x10) d += "<URLBase>" + UrlOf(In) + "</URLBase>";
  d += "<device><serviceList><service><serviceType>urn:schemas-upnp-org:service:WANIPConnection:1"
       "</serviceType><controlURL>" +
       control(b) + "</controlURL></service>";
  if (b & 0x20)
    d += "<service><serviceType>urn:schemas-upnp-org:service:WANIPv6FirewallControl:1</serviceType>"
         "<controlURL>" +
         control(b >> 1) + "</controlURL></service>";
  if (b & 0x40)
    d += "<service><serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1"
         "</serviceType><controlURL>" +
         control(b >> 2) + "</controlURL></service>";
  return d + "</serviceList></device></root>";
}

// Discovery answers and descriptions of the input's: nothing is fetched but at the router, and
// the device chosen keeps no URL that is not at the router's port that described it.
void CheckDeviceChoice(TFuzzInput& In) {
  const router::TRouterHost home{
      *router::ParseAddress("10.77.0.1"),
      {*router::ParseAddress("10.77.0.2"), *router::ParseAddress("127.0.0.1")}};
  std::vector<std::string> locations;
  for (int n = In.Byte() % 6; n > 0; --n) locations.push_back(UrlOf(In));
  const auto device = router::ChooseRouterDevice(
      locations, home, [&In, &home](const std::string& Url, std::string& Local) {
        Require(router::RouterUrlPort(Url, home).has_value(), "only the router is fetched from");
        Local = "10.77.0.2";
        std::optional<std::string> description;
        if (In.Byte() & 1) description = DescriptionOf(In);
        return description;
      });
  if (!device) return;
  const std::string location = device->urls.rootdescURL ? device->urls.rootdescURL : "";
  const auto port = router::RouterUrlPort(location, home);
  Require(port.has_value(), "the device chosen was described by the router");
  Require(device->urls.controlURL &&
              router::RouterUrlPort(device->urls.controlURL, home, *port).has_value(),
          "requests go to the router's port that described it");
  Require(!device->urls.controlURL_6FC ||
              router::RouterUrlPort(device->urls.controlURL_6FC, home, *port).has_value(),
          "pinholes are asked of the router only");
  Require(!device->urls.controlURL_CIF && !device->urls.ipcondescURL, "no unchecked URL is kept");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  TFuzzInput in(Data, Size);
  // The address reader alone, on a text of the input's.
  const std::string text = in.Bytes(in.Byte() % 64);
  if (const auto address = router::ParseAddress(text)) {
    const auto again = router::ParseAddress(address->Text);
    Require(again.has_value() && again->Text == address->Text && again->Class == address->Class,
            "a parsed address reads back as itself");
  }

  CheckDeviceChoice(in);

  TFuzzNatPmp natpmp(in);
  TFuzzUpnp upnp(in);
  TFuzzHost host(in);
  router::TSession session(natpmp, upnp, host, {7200, 60, 30});
  router::TSeconds now = 0;
  CheckNotes(session.Open(static_cast<uint16_t>(1 + in.Byte() * 250), now));
  Require(session.NextDue() > now, "an open session waits");
  while (!in.Empty()) {
    const uint8_t step = in.Byte();
    if (step < 16) {
      session.Close();
      Require(!session.Holding() && session.NextDue() == router::kNever, "closed holds nothing");
      CheckNotes(session.Open(static_cast<uint16_t>(1 + step), now));
      continue;
    }
    now += step * 30;
    if (auto result = session.Maintain(now)) CheckNotes(*result);
    // Else the worker would ask the router again at once, and again.
    Require(session.NextDue() > now, "after its work the session waits");
  }
  session.Close();
  return 0;
}
