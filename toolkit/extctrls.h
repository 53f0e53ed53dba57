// The bevel: a sunken line or box that only decorates.
#pragma once

#include <cstdint>

#include "toolkit/controls.h"

enum TBevelShape : uint8_t { bsBox, bsTopLine, bsBottomLine };

class TBevel : public TControl {
 public:
  explicit TBevel(TComponent* AOwner);

  TBevelShape Shape() const;
  void SetShape(TBevelShape Value);

  struct Impl;
};
