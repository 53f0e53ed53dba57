/*
 * Start takes the listener's gate and returns a TTurn; End, move-assignment or destruction of that
 * turn releases the gate through Finish. Finish counts each failure and dates it. A turn dropped
 * without End leaves its failure undated until Stamp, which runs at the start of every Ask, dates
 * it then.
 */
#include "protocol/handshake_gate.h"

#include <stdexcept>

namespace proto {

namespace {

// Two to the power of the count, capped: 1 failure waits 2 s, 5 failures wait 32 s, and 6 or more
// wait MaxWait.
std::chrono::seconds WaitAfter(unsigned Failures) {
  if (Failures == 0) return std::chrono::seconds{0};
  if (Failures >= 6) return THandshakeGate::MaxWait;
  return std::chrono::seconds{1LL << Failures};
}

}  // namespace

THandshakeGate::TTurn& THandshakeGate::TTurn::operator=(TTurn&& Other) noexcept {
  if (this != &Other) {
    if (FGate) FGate->Finish(false, std::nullopt);
    FGate = Other.FGate;
    Other.FGate = nullptr;
  }
  return *this;
}

THandshakeGate::TTurn::~TTurn() {
  if (FGate) FGate->Finish(false, std::nullopt);
}

std::chrono::seconds THandshakeGate::TTurn::End(bool Proved, TTime Now) {
  if (!FGate) return std::chrono::seconds{0};
  THandshakeGate* gate = FGate;
  // Cleared before Finish so the destructor does not count this turn a second time; the wait
  // returned uses the count Finish just raised.
  FGate = nullptr;
  gate->Finish(Proved, Now);
  return Proved ? std::chrono::seconds{0} : WaitAfter(gate->FFailures);
}

void THandshakeGate::Stamp(TTime Now) {
  if (!FUnstamped) return;
  FLastFailure = Now;
  FUnstamped = false;
}

void THandshakeGate::Finish(bool Proved, std::optional<TTime> Now) {
  FBusy = false;
  if (Proved) return;
  ++FFailures;
  if (Now) {
    FLastFailure = *Now;
    FUnstamped = false;
  } else {
    FUnstamped = true;
  }
}

THandshakeGate::TAnswer THandshakeGate::Ask(TTime Now) {
  Stamp(Now);
  // While busy, the answer is {false, none}, and the caller asks again when the turn ends.
  if (FBusy) return {};
  const TTime ready = FLastFailure + WaitAfter(FFailures);
  if (FFailures > 0 && Now < ready) return {false, ready};
  return {true, std::nullopt};
}

THandshakeGate::TTurn THandshakeGate::Start(TTime Now) {
  if (!Ask(Now).Now) throw std::logic_error("the gate is not open for another handshake");
  FBusy = true;
  return TTurn(this);
}

}  // namespace proto
