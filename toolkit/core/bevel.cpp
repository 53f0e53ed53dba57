// TBevel (toolkit/extctrls.h); TTimer, the header's other class, is in toolkit/net/timer.cpp.
#include "toolkit/core/control.h"
#include "toolkit/extctrls.h"

// The shape is kept in the core; bevel() views the attached peer as a BevelPeer.
struct TBevel::Impl : TControl::Impl {
  tk::ws::BevelPeer& bevel() const { return static_cast<tk::ws::BevelPeer&>(*peer); }

  TBevelShape shape = bsBox;
};

// Attaches a peer from the widget set, then sends it the default box shape so that the peer and
// the core agree.
TBevel::TBevel(TComponent* AOwner) : TControl(AOwner, std::make_unique<Impl>()) {
  Impl& b = tk::Private(this);
  b.Attach(tk::ws::Require().CreateBevel(this));
  b.bevel().SetShape(b.shape);
}

TBevelShape TBevel::Shape() const {
  return tk::Private(this).shape;
}

void TBevel::SetShape(TBevelShape Value) {
  tk::Private(this).shape = Value;
  tk::Private(this).bevel().SetShape(Value);
}
