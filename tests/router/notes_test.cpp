// The transcript's notes on the router, formed from results.
#include <gtest/gtest.h>

#include "chat/router_notes.h"

namespace {

using router::TOutcome;
using router::TProblem;
using router::TResult;
using router::TWay;

// Builds a result the router granted: the internal port is always 1212 and only the external port
// and address vary, so a note can show the two ports differing, as 40000 does below.
// ParseAddress's result is dereferenced unchecked, so each Address passed in must parse.
TResult Opened(TWay How, uint16_t External, const char* Address) {
  TResult r;
  r.Outcome = TOutcome::Opened;
  r.How = How;
  r.Port = 1212;
  r.ExternalPort = External;
  r.External = *router::ParseAddress(Address);
  return r;
}

// Builds a refusal for port 1212. With RouterCode, the note either words the reason (718, 2, -1)
// or falls back to the protocol's name and the raw number, as 77 and 899 show.
TResult Refused(TWay How, TProblem Problem, int Code) {
  TResult r;
  r.Outcome = TOutcome::Refused;
  r.How = How;
  r.Port = 1212;
  r.Problem = Problem;
  r.Code = Code;
  return r;
}

TEST(RouterNotes, OneNoteForEachOutcome) {
  // A result whose Outcome is left as constructed gives the no-router note in the cases below,
  // which names Local as the address to forward to.
  TResult none;
  none.Port = 1212;
  none.Local = "192.168.1.20";
  TResult noneUnknown = none;
  // With Local empty, the note names this computer instead of an address.
  noneUnknown.Local = "";
  const struct {
    TResult result;
    std::string note;
  } cases[] = {
      {Opened(TWay::NatPmp, 1212, "100.128.0.1"),
       "*** Port 1212 on the router leads here (NAT-PMP): others reach you at 100.128.0.1:1212."},
      {Opened(TWay::Upnp, 40000, "81.2.3.4"),
       "*** Port 40000 on the router leads here (UPnP): others reach you at 81.2.3.4:40000."},
      {Opened(TWay::Upnp, 1212, "100.64.7.1"),
       "*** Port 1212 on the router leads here (UPnP), but the router's own address 100.64.7.1 "
       "is not public: another router stands between you and the internet."},
      {Opened(TWay::NatPmp, 1212, "192.168.0.2"),
       "*** Port 1212 on the router leads here (NAT-PMP), but the router's own address "
       "192.168.0.2 is not public: another router stands between you and the internet."},
      {none,
       "*** No router opened port 1212: others outside this network reach you only if the "
       "router forwards it to 192.168.1.20."},
      {noneUnknown,
       "*** No router opened port 1212: others outside this network reach you only if the "
       "router forwards it to this computer."},
      {Refused(TWay::Upnp, TProblem::RouterCode, 718),
       "*** The router did not open port 1212: another computer holds that port."},
      {Refused(TWay::NatPmp, TProblem::RouterCode, 2),
       "*** The router did not open port 1212: it is not allowed to (not authorised)."},
      {Refused(TWay::NatPmp, TProblem::RouterCode, 77),
       "*** The router did not open port 1212: NAT-PMP result 77."},
      {Refused(TWay::Upnp, TProblem::RouterCode, 899),
       "*** The router did not open port 1212: UPnP error 899."},
      {Refused(TWay::Upnp, TProblem::RouterCode, -1),
       "*** The router did not open port 1212: it did not answer properly."},
      {Refused(TWay::Upnp, TProblem::NoOutsideAddress, 0),
       "*** The router did not open port 1212: it named no valid outside address."},
      {Refused(TWay::NatPmp, TProblem::NoAnswerInTime, 0),
       "*** The router did not open port 1212: no answer within 5 s."},
  };
  // Each result must give exactly one note: a second line, such as the IPv6 one, would fail this
  // comparison.
  for (const auto& c : cases) EXPECT_EQ(RouterNotes(c.result), std::vector<std::string>{c.note});
}

TEST(RouterNotes, Ipv6FollowsTheForwardingNote) {
  TResult r = Opened(TWay::Upnp, 1212, "100.128.0.1");
  // Setting Ipv6 adds a second note after the forwarding note, with the address in brackets
  // followed by the internal port.
  r.Ipv6 = "2a00:1450::5";
  auto notes = RouterNotes(r);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1],
            "*** Over IPv6 others reach you at [2a00:1450::5]:1212, unless a firewall stands in "
            "the way.");
  // Ipv6Opened switches the second note from the firewall warning to saying the router opened it,
  // and names the way taken from How.
  r.Ipv6Opened = true;
  notes = RouterNotes(r);
  EXPECT_EQ(notes[1],
            "*** Over IPv6 others reach you at [2a00:1450::5]:1212: the router opened its "
            "firewall for it (UPnP).");
}

}  // namespace
