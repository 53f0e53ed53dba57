/*
 * Keeps one TCP port forwarded on the router. Open takes back whatever was held, asks NAT-PMP and
 * then UPnP for a mapping, and adds an IPv6 pinhole through UPnP when the host has a global
 * address. Maintain, run when NextDue says, renews leases before they run out, checks that the
 * router still holds the mapping, asks again when it does not, and reports only changes of
 * external port or address. THeld and TPinhole are the state that Open, Maintain and Close share;
 * each is set as soon as the router agrees, so that Close can take it back. Each request that adds
 * a mapping or pinhole first passes MayAdd, and Open, Close and Maintain past its end check finish
 * with Settle.
 */
#include "toolkit/router/session.h"

#include <algorithm>

namespace router {

namespace {

// UPnP's error codes that the session acts on.
constexpr int kUpnpConflict = 718;       // ConflictInMappingEntry
constexpr int kUpnpOnlyPermanent = 725;  // OnlyPermanentLeasesSupported
constexpr int kUpnpNoSuchEntry = 714;    // NoSuchEntryInArray

TResult Refused(TWay How, uint16_t Port, TProblem Problem, int Code) {
  TResult r;
  r.Outcome = TOutcome::Refused;
  r.How = How;
  r.Port = Port;
  r.Problem = Problem;
  r.Code = Code;
  return r;
}

}  // namespace

// Half the granted lease, but at least 30: 7200 gives 3600, and both 40 and 0 give 30.
TSeconds RenewalDelay(uint32_t Granted) {
  return std::max<TSeconds>(Granted / 2, 30);
}

// A restart is seen when the new epoch is behind the old one plus 7/8 of our elapsed time, less 2.
// For epoch 1000 at 0 and epoch 1050 at 80, 1050 < 1000 + 70 - 2 = 1068, so this is true. If our
// clock went back, that counts as no time passed.
bool EpochWentBack(uint32_t Epoch, TSeconds At, uint32_t NewEpoch, TSeconds NewAt) {
  const TSeconds elapsed = std::max<TSeconds>(NewAt - At, 0);
  return TSeconds{NewEpoch} < TSeconds{Epoch} + elapsed * 7 / 8 - 2;
}

// Without an end given, the session uses its own FNoEnd, which nothing outside can begin, so Ended
// stays false.
TSession::TSession(TNatPmpGateway& NatPmp, TUpnpGateway& Upnp, THost& Host, TTiming Timing,
                   TSessionEnd* End)
    : FNatPmp(NatPmp), FUpnp(Upnp), FHost(Host), FTiming(Timing), FEnd(End ? End : &FNoEnd) {}

bool TSession::MayAdd() {
  // Holding first, then the end: whoever begins the end and then sees nothing held knows that
  // no request of ours will add anything.
  FEnd->FHolding = true;
  // When not ended, Holding stays true while the request may leave something; the caller's later
  // Settle brings it back to what is held.
  if (!Ended()) return true;
  Settle();
  return false;
}

void TSession::Settle() {
  FEnd->FHolding = FHeld.has_value() || FPinhole.has_value();
}

TResult TSession::Open(uint16_t Port, TSeconds Now) {
  Close();
  FPort = Port;
  FUpnpFound = false;
  FIpv6 = FHost.GlobalIpv6();
  TResult refusal;
  std::optional<TResult> opened = TryNatPmp(Now, refusal);
  // UPnP is tried whenever NAT-PMP gave no mapping, whether it did not answer or refused; a UPnP
  // refusal then overwrites the NAT-PMP one.
  if (!opened && !Ended()) opened = TryUpnp(Now, refusal);
  TResult result = opened ? *opened : refusal;
  if (result.Outcome == TOutcome::NoRouter) {
    result.Port = Port;
    result.Local = FHost.LanAddress();
  }
  result.Ipv6 = FIpv6;
  OpenPinhole(result, Now);
  Settle();
  return result;
}

std::optional<TResult> TSession::TryNatPmp(TSeconds Now, TResult& Refusal) {
  if (!MayAdd()) return std::nullopt;
  const TNatPmpAnswer mapped = FNatPmp.MapTcp(FPort, FPort, FTiming.Lease);
  // No answer writes no refusal.
  if (mapped.Code < 0) return std::nullopt;
  if (mapped.Code > 0) {
    Refusal = Refused(TWay::NatPmp, FPort, TProblem::RouterCode, mapped.Code);
    return std::nullopt;
  }
  // Held from the router's yes on, so that an end that comes now takes it back.
  FHeld = THeld{TWay::NatPmp,        mapped.ExternalPort, {},
                FHost.LanAddress(),  mapped.Lifetime,     Now + RenewalDelay(mapped.Lifetime),
                Now + FTiming.Check, mapped.Epoch,        Now};
  // An end during the request returns here with FHeld still set, for Close to take back.
  if (Ended()) return std::nullopt;
  const TNatPmpAnswer address = FNatPmp.PublicAddress();
  TAddress external = AddressOfV4(address.Address);
  // A port of 0 leads nowhere, and an address the router did not give is not shown.
  if (mapped.ExternalPort == 0 || address.Code != 0 ||
      external.Class == TAddressClass::Unspecified) {
    // A lifetime of 0 asks the router to delete the mapping just made.
    FNatPmp.MapTcp(FPort, 0, 0);
    FHeld.reset();
    Refusal = Refused(TWay::NatPmp, FPort, TProblem::NoOutsideAddress, 0);
    return std::nullopt;
  }
  FHeld->External = external;
  FHeld->Epoch = address.Epoch;
  return Told();
}

int TSession::AddUpnp(uint16_t Wanted, uint16_t& Granted, uint32_t& Lease,
                      const std::string& Local) {
  // What an end stops before it is asked: no answer.
  constexpr int kStopped = -1;
  Lease = FTiming.Lease;
  if (!MayAdd()) return kStopped;
  int code = FUpnp.AddTcp(Wanted, FPort, Local, Lease);
  // If the router only grants permanent mappings, it is asked again with a lease of 0, which is
  // then never renewed.
  if (code == kUpnpOnlyPermanent) {
    if (!MayAdd()) return kStopped;
    Lease = 0;
    code = FUpnp.AddTcp(Wanted, FPort, Local, Lease);
  }
  if (code == kUpnpConflict) {
    // Ours already, from a copy that ended without taking it back?
    std::string client;
    uint16_t internal = 0;
    // The entry already maps our client and port, so it counts as granted, with Lease left as
    // asked.
    if (FUpnp.MappingOf(Wanted, client, internal) == 0 && client == Local && internal == FPort) {
      Granted = Wanted;
      return 0;
    }
    uint16_t other = Wanted;
    if (!MayAdd()) return kStopped;
    code = FUpnp.AddAnyTcp(other, FPort, Local, Lease);
    // A success that names no port counts as a conflict, and every failure of the any-port request
    // is reported as 718.
    if (code == 0 && other == 0) code = kUpnpConflict;
    if (code == 0) Granted = other;
    return code == 0 ? 0 : kUpnpConflict;
  }
  if (code == 0) Granted = Wanted;
  return code;
}

std::optional<TResult> TSession::TryUpnp(TSeconds Now, TResult& Refusal) {
  std::string local;
  if (Ended() || !FUpnp.Discover(local)) return std::nullopt;
  const std::optional<TAddress> lan = ParseAddress(local);
  if (!lan || lan->V6) return std::nullopt;
  FUpnpFound = true;
  FUpnpLocal = lan->Text;
  uint16_t granted = 0;
  uint32_t lease = 0;
  const int code = AddUpnp(FPort, granted, lease, FUpnpLocal);
  if (code != 0) {
    Refusal = Refused(TWay::Upnp, FPort, TProblem::RouterCode, code);
    return std::nullopt;
  }
  // Held from the router's yes on, so that an end that comes now takes it back.
  FHeld = THeld{TWay::Upnp,          granted, {},
                FUpnpLocal,          lease,   lease == 0 ? kNever : Now + RenewalDelay(lease),
                Now + FTiming.Check, 0,       Now};
  // A lease of 0 got RenewAt kNever above, leaving only checks; an end here leaves the mapping for
  // Close.
  if (Ended()) return std::nullopt;
  std::string text;
  const std::optional<TAddress> external =
      FUpnp.ExternalAddress(text) == 0 ? ParseAddress(text) : std::nullopt;
  if (!external || external->Class == TAddressClass::Unspecified) {
    FUpnp.DeleteTcp(granted);
    FHeld.reset();
    Refusal = Refused(TWay::Upnp, FPort, TProblem::NoOutsideAddress, 0);
    return std::nullopt;
  }
  FHeld->External = *external;
  return Told();
}

void TSession::OpenPinhole(TResult& Result, TSeconds Now) {
  // UPnP is discovered here when the IPv4 attempts did not find it.
  if (FIpv6.empty() || Ended()) return;
  if (!FUpnpFound) {
    std::string local;
    FUpnpFound = FUpnp.Discover(local);
    if (FUpnpFound) FUpnpLocal = local;
  }
  if (!FUpnpFound || !FUpnp.PinholesAllowed() || !MayAdd()) return;
  std::string id;
  // A success with an empty id counts as failure, since renewal and deletion name the id.
  if (FUpnp.AddPinhole(FIpv6, FPort, FTiming.Lease, id) != 0 || id.empty()) return;
  FPinhole = TPinhole{id, Now + RenewalDelay(FTiming.Lease)};
  Result.Ipv6Opened = true;
}

TResult TSession::Told() const {
  TResult r;
  r.Outcome = TOutcome::Opened;
  r.How = FHeld->Way;
  r.Port = FPort;
  r.ExternalPort = FHeld->ExternalPort;
  r.External = FHeld->External;
  r.Local = FHeld->Local;
  r.Ipv6 = FIpv6;
  r.Ipv6Opened = FPinhole.has_value();
  return r;
}

std::optional<TResult> TSession::IfChanged(uint16_t ExternalPort, const TAddress& External) {
  // When the values differ, FHeld takes the new ones, so each change is reported once.
  if (ExternalPort == FHeld->ExternalPort && External == FHeld->External) return std::nullopt;
  FHeld->ExternalPort = ExternalPort;
  FHeld->External = External;
  return Told();
}

TSeconds TSession::NextDue() const {
  TSeconds due = kNever;
  if (FHeld) due = std::min({due, FHeld->RenewAt, FHeld->CheckAt});
  if (FPinhole) due = std::min(due, FPinhole->RenewAt);
  return due;
}

std::optional<TResult> TSession::Maintain(TSeconds Now) {
  // Once ended, nothing is renewed and Settle is not run.
  if (Ended()) return std::nullopt;
  MaintainPinhole(Now);
  std::optional<TResult> told;
  if (FHeld) told = FHeld->Way == TWay::NatPmp ? MaintainNatPmp(Now) : MaintainUpnp(Now);
  Settle();
  return told;
}

std::optional<TResult> TSession::MaintainNatPmp(TSeconds Now) {
  // A due renewal skips the address check, which runs only between renewals.
  bool remap = Now >= FHeld->RenewAt;
  TAddress external = FHeld->External;
  if (!remap && Now >= FHeld->CheckAt) {
    FHeld->CheckAt = Now + FTiming.Check;
    const TNatPmpAnswer address = FNatPmp.PublicAddress();
    if (address.Code == 0) {
      // A router that restarted has forgotten the mapping: ask for it again now.
      remap = EpochWentBack(FHeld->Epoch, FHeld->EpochAt, address.Epoch, Now);
      FHeld->Epoch = address.Epoch;
      FHeld->EpochAt = Now;
      const TAddress now = AddressOfV4(address.Address);
      if (now.Class != TAddressClass::Unspecified) external = now;
    }
  }
  if (!remap || !MayAdd()) return IfChanged(FHeld->ExternalPort, external);
  // The same external port is asked for; if the router grants another, IfChanged reports it.
  const TNatPmpAnswer mapped = FNatPmp.MapTcp(FPort, FHeld->ExternalPort, FTiming.Lease);
  if (mapped.Code != 0 || mapped.ExternalPort == 0) {
    // Not now; the lease may still run for a while, and the router may come back.
    FHeld->RenewAt = Now + FTiming.Retry;
    FHeld->CheckAt = Now + FTiming.Check;
    return IfChanged(FHeld->ExternalPort, external);
  }
  FHeld->RenewAt = Now + RenewalDelay(mapped.Lifetime);
  FHeld->CheckAt = Now + FTiming.Check;
  FHeld->Epoch = mapped.Epoch;
  FHeld->EpochAt = Now;
  return IfChanged(mapped.ExternalPort, external);
}

std::optional<TResult> TSession::MaintainUpnp(TSeconds Now) {
  bool readd = Now >= FHeld->RenewAt;
  if (!readd && Now >= FHeld->CheckAt) {
    FHeld->CheckAt = Now + FTiming.Check;
    std::string client;
    uint16_t internal = 0;
    const int code = FUpnp.MappingOf(FHeld->ExternalPort, client, internal);
    // Gone (the router restarted) or taken over: ask again. A router that does not answer now
    // is asked again at the next check.
    readd =
        code == kUpnpNoSuchEntry || (code == 0 && (client != FHeld->Local || internal != FPort));
  }
  // Other error codes leave the mapping alone until the next check or renewal.
  if (!readd) return std::nullopt;
  uint16_t granted = 0;
  uint32_t lease = 0;
  if (AddUpnp(FHeld->ExternalPort, granted, lease, FHeld->Local) != 0) {
    FHeld->RenewAt = Now + FTiming.Retry;
    FHeld->CheckAt = Now + FTiming.Check;
    return std::nullopt;
  }
  FHeld->Lease = lease;
  FHeld->RenewAt = lease == 0 ? kNever : Now + RenewalDelay(lease);
  FHeld->CheckAt = Now + FTiming.Check;
  // The external address is not asked for again here; only a new port is reported.
  return IfChanged(granted, FHeld->External);
}

void TSession::MaintainPinhole(TSeconds Now) {
  if (!FPinhole || Now < FPinhole->RenewAt) return;
  // The pinhole is renewed first; if that fails, a new one is asked for and its id replaces the
  // old one.
  if (FUpnp.UpdatePinhole(FPinhole->Id, FTiming.Lease) == 0) {
    FPinhole->RenewAt = Now + RenewalDelay(FTiming.Lease);
    return;
  }
  std::string id;
  if (MayAdd() && FUpnp.AddPinhole(FIpv6, FPort, FTiming.Lease, id) == 0 && !id.empty()) {
    FPinhole = TPinhole{id, Now + RenewalDelay(FTiming.Lease)};
  } else {
    // If both fail, the old id is kept and tried again after Retry.
    FPinhole->RenewAt = Now + FTiming.Retry;
  }
}

void TSession::Close() {
  if (FHeld) {
    if (FHeld->Way == TWay::NatPmp) {
      FNatPmp.MapTcp(FPort, 0, 0);
    } else {
      FUpnp.DeleteTcp(FHeld->ExternalPort);
    }
    FHeld.reset();
  }
  if (FPinhole) {
    FUpnp.DeletePinhole(FPinhole->Id);
    FPinhole.reset();
  }
  // Nothing is held any more, so Holding turns false.
  Settle();
}

}  // namespace router
