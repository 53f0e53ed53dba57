// What asking the router achieved, as the window is told it: a structure, so that the window
// forms its own texts.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/router_address.h"

namespace router {

enum class TWay : uint8_t { NatPmp, Upnp };

enum class TOutcome : uint8_t {
  Opened,    // a port on the router leads here
  NoRouter,  // nothing answered either protocol
  Refused,   // a router answered but opened nothing
};

// Why a router that answered opened nothing.
enum class TProblem : uint8_t {
  None,
  RouterCode,        // the router's own result code, in Code
  NoOutsideAddress,  // it opened the port but named no outside address that parses
  NoAnswerInTime,    // nothing came back within the time the user waits
};

struct TResult {
  TOutcome Outcome = TOutcome::NoRouter;
  TWay How = TWay::NatPmp;
  // The listening port, and the router's port that leads to it (Opened).
  uint16_t Port = 0;
  uint16_t ExternalPort = 0;
  // The router's outside address (Opened): always one that parsed.
  TAddress External;
  // This computer's address on the router's side; empty when it has no default route.
  std::string Local;
  TProblem Problem = TProblem::None;
  // A NAT-PMP result code or a UPnP error code (RouterCode); which protocol gave it is How.
  int Code = 0;
  // This computer's global IPv6 address (not a temporary one), empty when it has none; and
  // whether the router opened its IPv6 firewall for it (UPnP's WANIPv6FirewallControl).
  std::string Ipv6;
  bool Ipv6Opened = false;
};

inline bool operator==(const TAddress& A, const TAddress& B) {
  return A.Text == B.Text && A.V6 == B.V6 && A.Class == B.Class;
}

}  // namespace router
