/*
 * Turns the router component's result for the listening port into transcript notes. There is one
 * note on the forwarding, chosen by the outcome, and one more on IPv6 when the result carries an
 * IPv6 address. A refusal is explained from the result's problem, or else from the router's code:
 * it is looked up in the table for the protocol used, and an unknown code is given as its bare
 * number. Addresses are written with their port, and IPv6 addresses in brackets.
 */
#include "chat/router_notes.h"

namespace {

// Any way other than NAT-PMP is named UPnP.
std::string WayName(router::TWay How) {
  return How == router::TWay::NatPmp ? "NAT-PMP" : "UPnP";
}

// An IPv6 address takes brackets before a port.
std::string WithPort(const std::string& Address, bool V6, unsigned Port) {
  return (V6 ? "[" + Address + "]" : Address) + ":" + std::to_string(Port);
}

// One router code and the clause that explains it, written to follow a colon in a note.
struct TCodeText {
  int Code;
  const char* Text;
};

// The result codes of NAT-PMP routers.
constexpr TCodeText kNatPmpCodes[] = {
    {1, "it speaks another version of NAT-PMP"},
    {2, "it is not allowed to (not authorised)"},
    {3, "it has no connection to the internet"},
    {4, "it has no free port left"},
    {5, "it does not forward ports"},
};

// The error codes of UPnP gateways that a mapping meets.
constexpr TCodeText kUpnpCodes[] = {
    {402, "it found the request invalid"},
    {501, "the request failed on the router"},
    {606, "it is not allowed to (not authorised)"},
    {718, "another computer holds that port"},
    {724, "it wants the same port inside and outside"},
    {725, "it takes only permanent forwardings"},
    {728, "it has no free port left"},
    {729, "it conflicts with the router's other rules"},
};

// A linear search of a small fixed table. It returns nullptr when Code is not listed, so the
// caller can fall back to the number.
template <std::size_t N>
const char* Lookup(const TCodeText (&Table)[N], int Code) {
  for (const TCodeText& entry : Table)
    if (entry.Code == Code) return entry.Text;
  return nullptr;
}

}  // namespace

std::string RouterRefusal(const router::TResult& Result) {
  switch (Result.Problem) {
    case router::TProblem::NoOutsideAddress:
      return "it named no valid outside address";
    case router::TProblem::NoAnswerInTime:
      return "no answer within 5 s";
    case router::TProblem::None:
    case router::TProblem::RouterCode:
      break;
  }
  // Both None and RouterCode come here and are told apart only by Code.
  const bool natpmp = Result.How == router::TWay::NatPmp;
  // A negative code is reported as a broken answer, whichever protocol was tried.
  if (Result.Code < 0) return "it did not answer properly";
  const char* known = natpmp ? Lookup(kNatPmpCodes, Result.Code) : Lookup(kUpnpCodes, Result.Code);
  if (known) return known;
  // An unlisted code keeps its number: UPnP code 730 gives "UPnP error 730".
  return (natpmp ? "NAT-PMP result " : "UPnP error ") + std::to_string(Result.Code);
}

std::vector<std::string> RouterNotes(const router::TResult& Result) {
  std::vector<std::string> notes;
  const std::string port = std::to_string(Result.Port);
  switch (Result.Outcome) {
    case router::TOutcome::Opened: {
      const std::string external = std::to_string(Result.ExternalPort);
      const std::string how = WayName(Result.How);
      // When the outside address is not public, the note still reports the forwarding. Instead of
      // an address to share, it warns of a second router in between.
      if (router::IsPublic(Result.External)) {
        notes.push_back("*** Port " + external + " on the router leads here (" + how +
                        "): others reach you at " +
                        WithPort(Result.External.Text, Result.External.V6, Result.ExternalPort) +
                        ".");
      } else {
        notes.push_back("*** Port " + external + " on the router leads here (" + how +
                        "), but the router's own address " + Result.External.Text +
                        " is not public: another router stands between you and the internet.");
      }
      break;
    }
    case router::TOutcome::NoRouter:
      notes.push_back("*** No router opened port " + port +
                      ": others outside this network reach you only if the router forwards it "
                      "to " +
                      (Result.Local.empty() ? std::string("this computer") : Result.Local) + ".");
      break;
    case router::TOutcome::Refused:
      notes.push_back("*** The router did not open port " + port + ": " + RouterRefusal(Result) +
                      ".");
      break;
  }
  // The IPv6 note comes after any forwarding note, so a result can give two notes. Ipv6Opened
  // chooses between a firewall that the router opened and a plain warning.
  if (!Result.Ipv6.empty()) {
    const std::string at = WithPort(Result.Ipv6, true, Result.Port);
    notes.push_back(Result.Ipv6Opened ? "*** Over IPv6 others reach you at " + at +
                                            ": the router opened its firewall for it (UPnP)."
                                      : "*** Over IPv6 others reach you at " + at +
                                            ", unless a firewall stands in the way.");
  }
  return notes;
}
