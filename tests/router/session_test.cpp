// The session over fake routers: which protocol is asked, what the result says, the renewals,
// a router that restarted, and the taking back.
#include <gtest/gtest.h>

#include <algorithm>

#include "fake_router.h"
#include "toolkit/router/session.h"

namespace {

using router::TOutcome;
using router::TWay;
using routertest::FakeHost;
using routertest::FakeNatPmp;
using routertest::FakeUpnp;

constexpr uint16_t kPort = 1212;

// Each test gets fresh fakes and a session built over them. Tests that need fakes set up before
// construction, or several sessions, build their own TSession over local fakes.
class RouterSession : public ::testing::Test {
 protected:
  FakeNatPmp natpmp;
  FakeUpnp upnp;
  FakeHost host;
  router::TSession session{natpmp, upnp, host};

  // Exact match on a logged request string, so the lease and address written in What must match as
  // well.
  static bool Has(const std::vector<std::string>& Asked, const std::string& What) {
    return std::find(Asked.begin(), Asked.end(), What) != Asked.end();
  }
};

TEST_F(RouterSession, NatPmpFirstAndUpnpNotAskedWhenItAnswers) {
  const router::TResult r = session.Open(kPort, 0);
  EXPECT_EQ(r.Outcome, TOutcome::Opened);
  EXPECT_EQ(r.How, TWay::NatPmp);
  EXPECT_EQ(r.ExternalPort, kPort);
  EXPECT_EQ(r.External.Text, "100.128.0.1");
  EXPECT_TRUE(router::IsPublic(r.External));
  // The first NAT-PMP request asks for the same external port with a 7200 s lease, the lease that
  // the renewal test halves to 3600.
  EXPECT_EQ(natpmp.asked.front(), "map 1212 1212 7200");
  // UPnP is only a fallback: when NAT-PMP maps, the UPnP fake gets no request at all, not even a
  // discovery.
  EXPECT_TRUE(upnp.asked.empty());
}

TEST_F(RouterSession, ThePortTheRouterGivesIsTheOneTold) {
  // The result reports the port the router granted, not the one that was requested.
  natpmp.grants = 40001;
  EXPECT_EQ(session.Open(kPort, 0).ExternalPort, 40001);
}

TEST_F(RouterSession, UpnpWhenNatPmpIsSilent) {
  natpmp.answers = false;
  const router::TResult r = session.Open(kPort, 0);
  EXPECT_EQ(r.Outcome, TOutcome::Opened);
  EXPECT_EQ(r.How, TWay::Upnp);
  EXPECT_EQ(r.ExternalPort, kPort);
  EXPECT_EQ(upnp.mappings.at(kPort), "10.77.0.2:1212");
  EXPECT_TRUE(Has(upnp.asked, "add 1212 10.77.0.2:1212 7200"));
}

TEST_F(RouterSession, NeitherAnsweringSaysWhereToForward) {
  natpmp.answers = false;
  upnp.present = false;
  const router::TResult r = session.Open(kPort, 0);
  EXPECT_EQ(r.Outcome, TOutcome::NoRouter);
  EXPECT_EQ(r.Port, kPort);
  // Even with no router, the result carries the port and the local address, which the note uses to
  // tell the user where to forward.
  EXPECT_EQ(r.Local, "10.77.0.2");
  EXPECT_FALSE(session.Holding());
  // With nothing held there is nothing to maintain, so NextDue reports kNever.
  EXPECT_EQ(session.NextDue(), router::kNever);
}

TEST_F(RouterSession, RefusalsCarryTheRouterCodeOfTheLastThatAnswered) {
  const struct {
    int natpmpCode;
    bool upnpPresent;
    int upnpCode;
    TWay how;
    int code;
  } cases[] = {
      {2, false, 0, TWay::NatPmp, 2},
      {3, true, 606, TWay::Upnp, 606},
      {4, true, 729, TWay::Upnp, 729},
  };
  // In case 1, NAT-PMP refuses with 2 and no UPnP device exists, so the NAT-PMP code is reported.
  // In cases 2 and 3, NAT-PMP refuses and UPnP answers and refuses too, so UPnP's 606 or 729
  // replaces the earlier code.
  for (const auto& c : cases) {
    FakeNatPmp n;
    FakeUpnp u;
    n.code = c.natpmpCode;
    u.present = c.upnpPresent;
    u.addCode = c.upnpCode;
    // One session per case, since the fakes are configured before the session is built.
    router::TSession s(n, u, host);
    const router::TResult r = s.Open(kPort, 0);
    EXPECT_EQ(r.Outcome, TOutcome::Refused);
    EXPECT_EQ(r.How, c.how);
    EXPECT_EQ(r.Code, c.code);
    EXPECT_EQ(r.Problem, router::TProblem::RouterCode);
    EXPECT_FALSE(s.Holding());
  }
}

// Against a router that only grants permanent mappings, a lease-0 add is made (checked below);
// renewing would only add the mapping again.
TEST_F(RouterSession, ARouterOfPermanentLeasesOnlyGetsOneAndNoRenewals) {
  natpmp.answers = false;
  upnp.onlyPermanent = true;
  const router::TResult r = session.Open(kPort, 0);
  EXPECT_EQ(r.Outcome, TOutcome::Opened);
  EXPECT_TRUE(Has(upnp.asked, "add 1212 10.77.0.2:1212 0"));
  // Only the checks remain: nothing is added again while the mapping is there.
  upnp.asked.clear();
  // Two hours of maintenance in one-minute steps: checks may reach the router, but no add may,
  // while the permanent mapping is still there.
  for (router::TSeconds t = 60; t <= 7200; t += 60) session.Maintain(t);
  EXPECT_FALSE(std::any_of(upnp.asked.begin(), upnp.asked.end(),
                           [](const std::string& a) { return a.rfind("add", 0) == 0; }));
}

TEST_F(RouterSession, APortHeldByAnotherComputerLetsTheRouterChoose) {
  natpmp.answers = false;
  upnp.mappings[kPort] = "10.77.0.3:1212";
  const router::TResult r = session.Open(kPort, 0);
  EXPECT_EQ(r.Outcome, TOutcome::Opened);
  // Another computer holds 1212, so the router's choice is taken; the test expects 1213, one above
  // the held port.
  EXPECT_EQ(r.ExternalPort, kPort + 1);
  EXPECT_EQ(upnp.mappings.at(kPort), "10.77.0.3:1212") << "theirs stays";
  // Close removes only the session's own mapping at 1213; the other computer's entry at 1212
  // stays, leaving exactly one mapping.
  session.Close();
  EXPECT_EQ(upnp.mappings.size(), 1u);
  EXPECT_EQ(upnp.mappings.at(kPort), "10.77.0.3:1212");
}

TEST_F(RouterSession, OurOwnLeftoverMappingIsTakenOver) {
  natpmp.answers = false;
  upnp.mappings[kPort] = "10.77.0.2:1212";
  upnp.onlyPermanent = false;
  upnp.addCode = 0;
  // A router that refuses to add what exists already.
  struct Strict : FakeUpnp {
    int AddTcp(uint16_t External, uint16_t Internal, const std::string& Client,
               uint32_t Lease) override {
      // Returns 718 for any port already present, our own leftover included, so the test passes
      // only if the session can end up holding 1212 despite this refusal.
      if (mappings.count(External)) return 718;
      return FakeUpnp::AddTcp(External, Internal, Client, Lease);
    }
  } strict;
  // The strict fake starts with the leftover copied in; the fixture's upnp is not used by this
  // session.
  strict.mappings = upnp.mappings;
  router::TSession s(natpmp, strict, host);
  const router::TResult r = s.Open(kPort, 0);
  EXPECT_EQ(r.Outcome, TOutcome::Opened);
  EXPECT_EQ(r.ExternalPort, kPort);
}

TEST_F(RouterSession, AnOutsideAddressThatIsNotOneOpensNothing) {
  natpmp.answers = false;
  for (const char* bad : {"", "not an address", "0.0.0.0", "1.2.3.4; reboot"}) {
    FakeUpnp u;
    u.external = bad;
    router::TSession s(natpmp, u, host);
    const router::TResult r = s.Open(kPort, 0);
    EXPECT_EQ(r.Outcome, TOutcome::Refused) << bad;
    EXPECT_EQ(r.Problem, router::TProblem::NoOutsideAddress);
    // If the router created the mapping before naming its address, the session deletes it again,
    // so the fake's table ends empty.
    EXPECT_TRUE(u.mappings.empty()) << "the mapping that names nowhere is taken back";
  }
  natpmp.answers = true;
  std::fill(natpmp.address, natpmp.address + 4, 0);
  upnp.present = false;
  EXPECT_EQ(session.Open(kPort, 0).Problem, router::TProblem::NoOutsideAddress);
  EXPECT_EQ(natpmp.asked.back(), "map 1212 0 0");
}

TEST_F(RouterSession, AnAddressBehindAnotherRouterIsToldAsSuch) {
  const uint8_t shared[4] = {100, 64, 1, 2};
  std::copy(shared, shared + 4, natpmp.address);
  const router::TResult r = session.Open(kPort, 0);
  EXPECT_EQ(r.Outcome, TOutcome::Opened);
  EXPECT_EQ(r.External.Class, router::TAddressClass::Shared);
}

TEST(RouterRenewal, AtHalfTheLeaseButNotSoonerThanThirtySeconds) {
  const struct {
    uint32_t granted;
    router::TSeconds delay;
  } cases[] = {{7200, 3600}, {3600, 1800}, {61, 30}, {60, 30}, {1, 30}, {0, 30}};
  // The delay is half the granted lease, floored at 30 s: 7200 gives 3600, while 61, 60, 1 and 0
  // all give 30.
  for (const auto& c : cases) EXPECT_EQ(router::RenewalDelay(c.granted), c.delay) << c.granted;
}

TEST(RouterEpoch, ARouterThatRestartedIsNoticed) {
  const struct {
    uint32_t epoch;
    router::TSeconds at;
    uint32_t newEpoch;
    router::TSeconds newAt;
    bool wentBack;
  } cases[] = {
      {1000, 0, 1060, 60, false},  // on time
      {1000, 0, 1050, 60, false},  // a slow clock, within 7/8
      {1000, 0, 1048, 60, true},   // too slow: it started again
      {1000, 0, 5, 60, true},      // it restarted
      {1000, 0, 1000, 0, false},   // asked twice at once
      {0, 0, 0, 1, false},
  };
  // Each case compares router seconds since its start, sampled at two local times. For 60 local
  // seconds, 60 or 50 router seconds are accepted, while 48 counts as a restart, as does an epoch
  // that fell to 5. Equal samples, and zero router seconds over one local second, are not flagged.
  for (const auto& c : cases)
    EXPECT_EQ(router::EpochWentBack(c.epoch, c.at, c.newEpoch, c.newAt), c.wentBack)
        << c.epoch << " " << c.newEpoch;
}

TEST_F(RouterSession, NatPmpRenewsBeforeTheLeaseRunsOut) {
  session.Open(kPort, 0);
  // A fresh NAT-PMP mapping is first due within a minute, so the loop's step at 0 or 60 already
  // reaches it.
  EXPECT_LE(session.NextDue(), 60);
  natpmp.asked.clear();
  for (router::TSeconds t = 0; t <= 3600; t += 60) {
    // The fake's epoch advances in step with local time, so no restart is seen and only a renewal
    // can cause a map request.
    natpmp.epoch = 1000 + static_cast<uint32_t>(t);
    if (session.NextDue() <= t) {
      // A renewal that keeps the same port leaves nothing new to tell.
      EXPECT_FALSE(session.Maintain(t).has_value());
    }
  }
  EXPECT_TRUE(Has(natpmp.asked, "map 1212 1212 7200")) << "renewed by half the lease";
}

TEST_F(RouterSession, ANatPmpRouterThatRestartedIsAskedAgain) {
  session.Open(kPort, 0);
  natpmp.asked.clear();
  natpmp.epoch = 1060;
  session.Maintain(60);
  // At 60 s, with the epoch advanced by 60, the check sends only the address request and no
  // remapping follows.
  EXPECT_EQ(natpmp.asked, std::vector<std::string>{"address"}) << "nothing to do";
  natpmp.epoch = 3;  // the epoch went back
  natpmp.grants = 50000;
  // After the epoch fell, the mapping is requested again; the new port 50000 differs from 1212, so
  // Maintain returns a result for the user.
  const auto told = session.Maintain(120);
  EXPECT_EQ(natpmp.asked.back(), "map 1212 1212 7200");
  ASSERT_TRUE(told.has_value()) << "the router gave another port: the user hears of it";
  EXPECT_EQ(told->ExternalPort, 50000);
}

// A UPnP mapping the router lost is found by Maintain and added back with the same 7200 lease.
TEST_F(RouterSession, AUpnpMappingTheRouterDroppedIsAddedAgain) {
  natpmp.answers = false;
  session.Open(kPort, 0);
  upnp.mappings.clear();  // the router restarted
  upnp.asked.clear();
  EXPECT_FALSE(session.Maintain(60).has_value()) << "the same port again: nothing new to tell";
  EXPECT_TRUE(Has(upnp.asked, "add 1212 10.77.0.2:1212 7200"));
  EXPECT_EQ(upnp.mappings.at(kPort), "10.77.0.2:1212");
}

TEST_F(RouterSession, ClosingTakesBackWhatIsHeld) {
  host.ipv6 = "2a00:1450::5";
  upnp.pinholes = true;
  session.Open(kPort, 0);
  session.Close();
  EXPECT_EQ(natpmp.asked.back(), "map 1212 0 0");
  // Close releases the NAT-PMP mapping with a zero lease and then deletes the IPv6 pinhole by the
  // id the fake gave it.
  EXPECT_EQ(upnp.asked.back(), "delete pinhole 7");
  EXPECT_FALSE(session.Holding());
  EXPECT_EQ(session.NextDue(), router::kNever);

  // Reopening over UPnP and then closing must leave the fake's table empty, so Close deletes UPnP
  // mappings as well.
  natpmp.answers = false;
  session.Open(kPort, 0);
  session.Close();
  EXPECT_TRUE(upnp.mappings.empty());
}

TEST_F(RouterSession, Ipv6IsToldAndItsPinholeOpenedWhereTheRouterOffersOne) {
  host.ipv6 = "2a00:1450::5";
  router::TResult r = session.Open(kPort, 0);
  EXPECT_EQ(r.Ipv6, "2a00:1450::5");
  // An IPv6 address is reported even without pinhole support, with Ipv6Opened false; the note then
  // warns of a firewall.
  EXPECT_FALSE(r.Ipv6Opened);
  upnp.pinholes = true;
  r = session.Open(kPort, 0);
  // With pinholes offered, the session asks for one for the host's IPv6 address and the internal
  // port.
  EXPECT_TRUE(r.Ipv6Opened);
  EXPECT_TRUE(Has(upnp.asked, "pinhole 2a00:1450::5 1212"));
}

// The end begins while the router is at work on one of the session's requests: nothing new is
// asked from then on, and what the router granted is taken back by the Close that follows.
TEST(RouterSessionEnd, NothingNewIsAskedAndWhatWasGrantedGoes) {
  using List = std::vector<std::string>;
  // Each case lets the end begin during one request and lists, in order, every request each fake
  // should log across Open, a late Maintain and Close.
  const struct {
    const char* name;
    bool natpmpAnswers;
    bool onlyPermanent;
    bool ipv6;
    const char* endOn;  // "natpmp:" or "upnp:" and the request
    List natpmpAsked, upnpAsked;
    // Whether end reports a grant between Open and Close: true only where the router granted
    // something before the end took effect.
    bool holding;  // after Open, until Close
  } cases[] = {
      {"NAT-PMP maps",
       true,
       false,
       false,
       "natpmp:map",
       {"map 1212 1212 7200", "map 1212 0 0"},
       {},
       true},
      {"NAT-PMP is silent", false, false, false, "natpmp:map", {"map 1212 1212 7200"}, {}, false},
      {"UPnP discovers",
       false,
       false,
       false,
       "upnp:discover",
       {"map 1212 1212 7200"},
       {"discover"},
       false},
      {"UPnP maps",
       false,
       false,
       false,
       "upnp:add",
       {"map 1212 1212 7200"},
       {"discover", "add 1212 10.77.0.2:1212 7200", "delete 1212"},
       true},
      {"UPnP refuses a lease",
       false,
       true,
       false,
       "upnp:add",
       {"map 1212 1212 7200"},
       {"discover", "add 1212 10.77.0.2:1212 7200"},
       false},
      {"the pinhole's discovery",
       true,
       false,
       true,
       "upnp:discover",
       {"map 1212 1212 7200", "address", "map 1212 0 0"},
       {"discover"},
       true},
  };
  // For "NAT-PMP is silent", the end begins during the unanswered map, so UPnP is never
  // discovered. For "UPnP refuses a lease", the permanent-only router rejects the 7200 lease and
  // no lease-0 retry follows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeNatPmp natpmp;
    FakeUpnp upnp;
    FakeHost host;
    router::TSessionEnd end;
    // The session is given end to watch; the empty braces value-initialise its fourth argument.
    router::TSession session{natpmp, upnp, host, {}, &end};
    natpmp.answers = c.natpmpAnswers;
    upnp.onlyPermanent = c.onlyPermanent;
    upnp.pinholes = true;
    if (c.ipv6) host.ipv6 = "2a00:1450::5";
    const std::string on = c.endOn;
    // The prefix of endOn picks the fake during whose request the end begins; the text after the
    // colon names that request.
    routertest::FakeAsked& ends = on.rfind("natpmp:", 0) == 0
                                      ? static_cast<routertest::FakeAsked&>(natpmp)
                                      : static_cast<routertest::FakeAsked&>(upnp);
    ends.end = &end;
    ends.endOn = on.substr(on.find(':') + 1);
    session.Open(kPort, 0);
    // Read on end itself, before Maintain and Close run.
    EXPECT_EQ(end.Holding(), c.holding);
    // A Maintain far past every lease must neither renew nor report anything once the end has
    // begun.
    EXPECT_FALSE(session.Maintain(100000).has_value());
    session.Close();
    // After Close, nothing may remain held, whatever was granted.
    EXPECT_FALSE(end.Holding());
    EXPECT_EQ(natpmp.asked, c.natpmpAsked);
    EXPECT_EQ(upnp.asked, c.upnpAsked);
  }
}

// Renewals after the end: none; the forwarding is only taken back.
TEST(RouterSessionEnd, NoRenewalOnceTheEndHasBegun) {
  FakeNatPmp natpmp;
  FakeUpnp upnp;
  FakeHost host;
  router::TSessionEnd end;
  router::TSession session{natpmp, upnp, host, {}, &end};
  ASSERT_EQ(session.Open(kPort, 0).Outcome, TOutcome::Opened);
  EXPECT_TRUE(end.Holding());
  // Here the end begins only after the mapping was granted, between Open and Maintain.
  end.Begin();
  EXPECT_FALSE(session.Maintain(7200).has_value());
  session.Close();
  // Maintain at 7200 sends only the address request and no renewing map; Close then releases the
  // mapping with a zero lease.
  EXPECT_EQ(natpmp.asked,
            (std::vector<std::string>{"map 1212 1212 7200", "address", "map 1212 0 0"}));
  EXPECT_FALSE(end.Holding());
}

}  // namespace
