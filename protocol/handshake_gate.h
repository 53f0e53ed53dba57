// The listener's rule for handshakes: one at a time, and after each failure a longer wait before
// the next connector is answered, so that a stranger gets one guess per wait. Times are passed
// in; the gate keeps no clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace proto {

class THandshakeGate {
 public:
  using TTime = std::chrono::steady_clock::time_point;
  // The wait after the k-th failure is 2^k seconds, but never more than this.
  static constexpr std::chrono::seconds MaxWait{64};

  // While it is held, the gate is taken by one connector's handshake. A connection that goes
  // away mid-handshake ends its turn as a failure (End(false, Now)): it may have learnt from the
  // answer whether its guess was right. A turn that goes without End does the same, dated the
  // next time the gate is asked, so that its wait is never cut short.
  class TTurn {
   public:
    TTurn() = default;
    TTurn(TTurn&& Other) noexcept : FGate(Other.FGate) { Other.FGate = nullptr; }
    TTurn& operator=(TTurn&& Other) noexcept;
    TTurn(const TTurn&) = delete;
    TTurn& operator=(const TTurn&) = delete;
    ~TTurn();

    bool Held() const { return FGate != nullptr; }
    // The handshake is over: Proved when the connector proved the password. Returns the wait
    // before the next connector is answered, counted from Now (zero after a success or when the
    // turn is no longer held).
    std::chrono::seconds End(bool Proved, TTime Now);

   private:
    friend class THandshakeGate;
    explicit TTurn(THandshakeGate* Gate) : FGate(Gate) {}
    THandshakeGate* FGate = nullptr;
  };

  struct TAnswer {
    bool Now = false;  // the connector may be answered now: take a turn with Start
    // Otherwise when to ask again; none while another handshake is in progress (ask again when
    // a turn ends).
    std::optional<TTime> AskAgain;
  };
  // Whether a connector (whose first message is whole) may be answered at Now.
  TAnswer Ask(TTime Now);
  // Takes the gate for one handshake; throws std::logic_error unless Ask(Now) says Now. The
  // gate must outlive the turn.
  TTurn Start(TTime Now);

  // Failures so far.
  unsigned Failures() const { return FFailures; }

  THandshakeGate() = default;
  THandshakeGate(const THandshakeGate&) = delete;
  THandshakeGate& operator=(const THandshakeGate&) = delete;

 private:
  void Finish(bool Proved, std::optional<TTime> Now);
  void Stamp(TTime Now);

  bool FBusy = false;
  unsigned FFailures = 0;
  TTime FLastFailure{};
  // A failure whose time is not known yet (a turn that went without End): it is taken to be the
  // next time the gate is asked, so the wait is never shorter than it should be.
  bool FUnstamped = false;
};

}  // namespace proto
