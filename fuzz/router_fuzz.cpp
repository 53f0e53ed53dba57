// A router that answers anything: NAT-PMP codes, ports, lifetimes and epochs, UPnP codes, outside
// addresses and mapping entries, all taken from the input, through a session that opens, renews
// at times of the input's choosing and closes. Every result must make notes that show only
// addresses that parse, on one line each; a text given to the address reader comes back, once
// parsed, as itself.
#include <algorithm>
#include <cstring>

#include "chat/router_notes.h"
#include "fuzz_input.h"
#include "toolkit/router/session.h"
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

  // The filter of discovered devices, on a URL of the input's.
  if (const auto host = router::DeviceHostOf(in.Bytes(in.Byte() % 96))) {
    Require(!host->V6 && host->Class != router::TAddressClass::Loopback &&
                host->Class != router::TAddressClass::Unspecified,
            "a device is asked only at an address of the network");
  }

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
