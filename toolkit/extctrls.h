// The bevel, a sunken line or box that only decorates, and the timer.
// Implemented in toolkit/core/bevel.cpp (TBevel) and toolkit/net/timer.cpp (TTimer, on Qt
// Core, so that both faces run it).
#pragma once

#include <cstdint>
#include <memory>

#include "base/classes.h"
#include "toolkit/controls.h"

enum TBevelShape : uint8_t { bsBox, bsTopLine, bsBottomLine };

class TBevel : public TControl {
 public:
  explicit TBevel(TComponent* AOwner);

  TBevelShape Shape() const;
  void SetShape(TBevelShape Value);

  struct Impl;
};

// Runs OnTimer every Interval milliseconds while it is enabled: on the UI thread, from the event
// loop (also from a modal run's), inside the handler guard. A handler may change or free its
// timer. With Interval 0 or no OnTimer nothing runs.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  // On by default; switching it on counts a whole Interval from then.
  bool Enabled() const;
  void SetEnabled(bool Value);
  // 1000 by default; a different value starts the count afresh.
  uint32_t Interval() const;
  void SetInterval(uint32_t Value);

  TNotifyEvent OnTimer;

  struct Impl;

 private:
  friend struct tk::PrivateAccess;
  std::unique_ptr<Impl> d;
};
