// One listening port's forwarding on the router: asked for by NAT-PMP, then UPnP; renewed
// before its lease runs out; asked for again when the router dropped it; taken back. Plain C++
// with the clock given in, so that tests drive it through fake routers.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "toolkit/router/gateway.h"
#include "toolkit/router_result.h"

namespace router {

using TSeconds = int64_t;
constexpr TSeconds kNever = std::numeric_limits<TSeconds>::max();

struct TTiming {
  // What is asked for: about two hours, so that a forwarding of a copy that died goes by itself.
  uint32_t Lease = 7200;
  // How often the session looks whether the router still holds the forwarding.
  TSeconds Check = 60;
  // A renewal that failed is tried again this much later.
  TSeconds Retry = 30;
};

// When to renew a lease of Granted seconds: at half of it, but never sooner than 30 s, so that
// a router that grants a second is not asked every second.
TSeconds RenewalDelay(uint32_t Granted);

// Whether a NAT-PMP router's epoch says it restarted, and so lost its mappings: its clock must
// have gone on at least 7/8 as fast as ours, less two seconds.
bool EpochWentBack(uint32_t Epoch, TSeconds At, uint32_t NewEpoch, TSeconds NewAt);

// The end of a session, told from another thread. Once it has begun, the session asks the
// router for no new forwarding and stops between its steps; Holding says whether the router may
// hold a forwarding or pinhole of the session's (from the moment one is asked for until it is
// taken back or refused), so that whoever ends the program knows whether to wait for the worker.
class TSessionEnd {
 public:
  void Begin() { FBegun = true; }
  bool Begun() const { return FBegun; }
  bool Holding() const { return FHolding; }

 private:
  friend class TSession;
  std::atomic<bool> FBegun{false};
  std::atomic<bool> FHolding{false};
};

class TSession {
 public:
  TSession(TNatPmpGateway& NatPmp, TUpnpGateway& Upnp, THost& Host, TTiming Timing = {},
           TSessionEnd* End = nullptr);

  TResult Open(uint16_t Port, TSeconds Now);
  // Renews and checks what is due by Now; a result only when what the user was told changed.
  std::optional<TResult> Maintain(TSeconds Now);
  // When Maintain has work next; kNever while nothing is held.
  TSeconds NextDue() const;
  // Takes back the forwarding and the pinhole; also once the end has begun.
  void Close();
  bool Holding() const { return FHeld.has_value(); }

 private:
  struct THeld {
    TWay Way;
    uint16_t ExternalPort;
    TAddress External;
    std::string Local;
    uint32_t Lease;  // UPnP: what was granted, 0 permanent
    TSeconds RenewAt;
    TSeconds CheckAt;
    uint32_t Epoch;
    TSeconds EpochAt;
  };
  struct TPinhole {
    std::string Id;
    TSeconds RenewAt;
  };

  bool Ended() const { return FEnd->Begun(); }
  // Before each request that may leave something on the router: false once the end has begun.
  bool MayAdd();
  // Holding, from what the session holds now.
  void Settle();
  std::optional<TResult> TryNatPmp(TSeconds Now, TResult& Refusal);
  std::optional<TResult> TryUpnp(TSeconds Now, TResult& Refusal);
  // UPnP: the mapping of our port, asked for again, letting the router choose another port
  // when another computer holds ours. 0, or the error code.
  int AddUpnp(uint16_t Wanted, uint16_t& Granted, uint32_t& Lease, const std::string& Local);
  void OpenPinhole(TResult& Result, TSeconds Now);
  TResult Told() const;
  std::optional<TResult> MaintainNatPmp(TSeconds Now);
  std::optional<TResult> MaintainUpnp(TSeconds Now);
  void MaintainPinhole(TSeconds Now);
  // A result when the port or the address changed since the user was told.
  std::optional<TResult> IfChanged(uint16_t ExternalPort, const TAddress& External);

  TNatPmpGateway& FNatPmp;
  TUpnpGateway& FUpnp;
  THost& FHost;
  TTiming FTiming;
  TSessionEnd FNoEnd;
  TSessionEnd* FEnd;
  uint16_t FPort = 0;
  bool FUpnpFound = false;
  std::string FUpnpLocal;
  std::string FIpv6;
  std::optional<THeld> FHeld;
  std::optional<TPinhole> FPinhole;
};

}  // namespace router
