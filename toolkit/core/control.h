// The state of controls, free of any platform; inside the toolkit only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/controls.h"
#include "toolkit/core/lifetime.h"
#include "toolkit/core/private.h"
#include "toolkit/core/widgetset.h"

struct TControl::Impl {
  virtual ~Impl() = default;

  // Takes the peer that shows the control and tells it every property that all controls share.
  void Attach(std::unique_ptr<tk::ws::ControlPeer> Peer);

  // The place in the parent's client area; a form's Width and Height are its client area's.
  void ApplyBounds(const tk::ws::TRect& Bounds);
  // The platform gave the control this place: take it without telling the peer back.
  void TakeBounds(const tk::ws::TRect& Bounds);
  // Takes the present bounds and the parent's present size as what the anchors measure from.
  void RebaseAnchors();
  // Where the anchors put the control in a parent of this size.
  tk::ws::TRect Anchored(int ParentWidth, int ParentHeight) const;

  TControl* self = nullptr;
  std::unique_ptr<tk::ws::ControlPeer> peer;
  TWinControl* parent = nullptr;
  // A platform's first guess at a control that nobody has placed yet.
  tk::ws::TRect bounds{0, 0, 100, 30};
  TAlign align = alNone;
  TAnchors anchors = akLeft | akTop;
  // What the anchors measure from: the bounds the program last gave, and the size its parent
  // had then.
  tk::ws::TRect anchorBase{0, 0, 100, 30};
  int anchorParentWidth = 0, anchorParentHeight = 0;
  bool visible = true;
  bool enabled = true;
  bool tabStop = false;     // set by controls that take the focus
  int wantedTabOrder = -1;  // given before the control had a parent
  std::string accessibleName;
  std::string accessibleDescription;
  // Ends with the control: a handler that frees it is noticed by whoever called the handler.
  tk::Lifetime lifetime;

  // For holders of other controls (a form, a tab sheet): their children in the order of placing,
  // and those that take the focus, in focus order.
  bool holder = false;
  std::vector<TControl*> children;
  std::vector<TControl*> tabList;

  void AddChild(TControl* Child);
  void RemoveChild(TControl* Child);
  // Lays out the aligned children in the client area, which is the holder's own size.
  void Realign();
  void RechainTabOrder();
};

namespace tk {

// The peer of a control, as the kind of peer its class makes.
template <class P>
P& PeerAs(const TControl* Control) {
  return static_cast<P&>(*tk::Private(Control).peer);
}

}  // namespace tk
