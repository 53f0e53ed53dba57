/*
 * Keeps every control's properties in its Impl and passes each change to the peer once there is
 * one; setters check for the peer, and Attach sends it the shared properties when it is taken.
 * Bounds flow downward: ApplyBounds stores and sends them, and when a holder's size changes,
 * Realign places its aligned children and moves the anchored ones, which realign their own
 * children in turn. A holder keeps its children in placing order and its tab stops in focus order,
 * and hands the focus order to its own peer as a list of child peers.
 */
#include "toolkit/controls.h"

#include <algorithm>

#include "base/sysutils.h"
#include "toolkit/core/control.h"

void TControl::Impl::Attach(std::unique_ptr<tk::ws::ControlPeer> Peer) {
  peer = std::move(Peer);
  peer->SetBounds(bounds);
  peer->SetEnabled(enabled);
  peer->SetAccessibleName(accessibleName);
  peer->SetAccessibleDescription(accessibleDescription);
}

void TControl::Impl::ApplyBounds(const tk::ws::TRect& Bounds) {
  // Only a change of size realigns, and Realign does nothing for a control that holds no others.
  const bool resized = Bounds.Width != bounds.Width || Bounds.Height != bounds.Height;
  bounds = Bounds;
  if (peer) peer->SetBounds(bounds);
  if (resized) Realign();
}

void TControl::Impl::TakeBounds(const tk::ws::TRect& Bounds) {
  const bool resized = Bounds.Width != bounds.Width || Bounds.Height != bounds.Height;
  bounds = Bounds;
  if (resized) Realign();
}

void TControl::Impl::RebaseAnchors() {
  // Off a parent, the parent size from the last rebase is kept.
  anchorBase = bounds;
  if (parent) {
    const tk::ws::TRect& p = tk::Private(parent).bounds;
    anchorParentWidth = p.Width;
    anchorParentHeight = p.Height;
  }
}

tk::ws::TRect TControl::Impl::Anchored(int ParentWidth, int ParentHeight) const {
  // One axis: the near edge, the far edge, or both (the size follows), or neither (the middle).
  auto axis = [](int start, int size, int grown, bool nearEdge, bool farEdge) {
    // Base left 10 and width 50 in a parent once 200 wide and now 260 gives grown 60: both edges
    // give left 10 and width 110, the far edge only gives left 70, and neither gives left 40, half
    // the gain. A shrinking parent can bring the width down to 0 but not below.
    if (nearEdge && farEdge) return std::pair{start, std::max(size + grown, 0)};
    if (farEdge) return std::pair{start + grown, size};
    if (!nearEdge) return std::pair{start + grown / 2, size};
    return std::pair{start, size};
  };
  // Measuring from anchorBase, not from the present bounds, keeps repeated resizes from adding up:
  // each places the control afresh from where the program put it.
  const tk::ws::TRect& b = anchorBase;
  const auto [left, width] =
      axis(b.Left, b.Width, ParentWidth - anchorParentWidth, anchors & akLeft, anchors & akRight);
  const auto [top, height] =
      axis(b.Top, b.Height, ParentHeight - anchorParentHeight, anchors & akTop, anchors & akBottom);
  return {left, top, width, height};
}

void TControl::Impl::AddChild(TControl* Child) {
  children.push_back(Child);
  Impl& c = tk::Private(Child);
  if (c.tabStop) {
    const size_t at = c.wantedTabOrder >= 0
                          ? std::min(static_cast<size_t>(c.wantedTabOrder), tabList.size())
                          : tabList.size();
    tabList.insert(tabList.begin() + static_cast<std::ptrdiff_t>(at), Child);
  }
  RechainTabOrder();
  Realign();
}

void TControl::Impl::RemoveChild(TControl* Child) {
  std::erase(children, Child);
  // The peer's focus order is sent again only when the child was a tab stop.
  const bool tabbed = std::erase(tabList, Child) > 0;
  if (tabbed) RechainTabOrder();
}

void TControl::Impl::RechainTabOrder() {
  // Children without a peer are left out of the list the holder's peer gets.
  if (!peer) return;
  std::vector<tk::ws::ControlPeer*> order;
  for (TControl* c : tabList)
    if (tk::ws::ControlPeer* p = tk::Private(c).peer.get()) order.push_back(p);
  static_cast<tk::ws::WinControlPeer&>(*peer).SetTabOrder(order);
}

// Stacks the top-aligned controls from the top edge and the bottom-aligned ones from the bottom
// edge, each at full width and in the order of their positions; a client-aligned control takes
// the rest.
void TControl::Impl::Realign() {
  if (!holder) return;
  auto aligned = [this](TAlign a) {
    std::vector<Impl*> list;
    for (TControl* c : children)
      if (tk::Private(c).align == a) list.push_back(&tk::Private(c));
    return list;
  };
  // For a 240-high holder with a 20-high top control and a 19-high bottom one, top ends at 20 and
  // bottom at 221, so a client control gets y 20 and height 201.
  int top = 0;
  int bottom = bounds.Height;  // just below the rest
  const int width = bounds.Width;
  auto tops = aligned(alTop);
  std::stable_sort(tops.begin(), tops.end(),
                   [](Impl* a, Impl* b) { return a->bounds.Top < b->bounds.Top; });
  for (Impl* c : tops) {
    c->ApplyBounds({0, top, width, c->bounds.Height});
    top += c->bounds.Height;
  }
  auto bottoms = aligned(alBottom);
  std::stable_sort(bottoms.begin(), bottoms.end(),
                   [](Impl* a, Impl* b) { return a->bounds.Top > b->bounds.Top; });
  for (Impl* c : bottoms) {
    bottom -= c->bounds.Height;
    c->ApplyBounds({0, bottom, width, c->bounds.Height});
  }
  // When the stacks overlap, a client control gets height 0 rather than a negative one.
  for (Impl* c : aligned(alClient)) c->ApplyBounds({0, top, width, std::max(bottom - top, 0)});
  // The others keep to the edges they are anchored to; those at the top left stay as placed.
  for (Impl* c : aligned(alNone))
    if (c->anchors != (akLeft | akTop)) c->ApplyBounds(c->Anchored(width, bounds.Height));
}

TControl::TControl(TComponent* AOwner, std::unique_ptr<Impl> AImpl)
    : TComponent(AOwner), d(std::move(AImpl)) {
  d->self = this;
}

TControl::~TControl() {
  DestroyComponents();
  // Leaving the parent's lists, and with them the focus order its peer was given, comes before the
  // peer is freed.
  if (d->parent) tk::Private(d->parent).RemoveChild(this);
  d->peer.reset();
}

TWinControl* TControl::Parent() const {
  return d->parent;
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == d->parent) return;
  if (d->parent) tk::Private(d->parent).RemoveChild(this);
  d->parent = AParent;
  if (!d->peer) return;
  d->peer->SetParent(AParent ? static_cast<tk::ws::WinControlPeer*>(tk::Private(AParent).peer.get())
                             : nullptr);
  if (AParent) {
    // The anchors measure from the new parent's present size before AddChild realigns it, so
    // placing moves nothing.
    d->RebaseAnchors();
    tk::Private(AParent).AddChild(this);
    // A peer is shown only once placed; SetVisible before that keeps just the flag.
    d->peer->SetVisible(d->visible);
  }
}

int TControl::Left() const {
  return d->bounds.Left;
}
int TControl::Top() const {
  return d->bounds.Top;
}
int TControl::Width() const {
  return d->bounds.Width;
}
int TControl::Height() const {
  return d->bounds.Height;
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Negative sizes become 0, and the bounds given become what the anchors measure from; for an
  // aligned control, the parent's Realign can then override them.
  d->ApplyBounds({ALeft, ATop, std::max(AWidth, 0), std::max(AHeight, 0)});
  d->RebaseAnchors();
  if (d->align != alNone && d->parent) tk::Private(d->parent).Realign();
}

TAlign TControl::Align() const {
  return d->align;
}

void TControl::SetAlign(TAlign Value) {
  d->align = Value;
  if (d->parent) tk::Private(d->parent).Realign();
}

TAnchors TControl::Anchors() const {
  return d->anchors;
}

void TControl::SetAnchors(TAnchors Value) {
  d->anchors = Value;
  // New anchors measure from where the control is now.
  d->RebaseAnchors();
}

bool TControl::Visible() const {
  return d->visible;
}

void TControl::SetVisible(bool Value) {
  d->visible = Value;
  if (d->peer && d->parent) d->peer->SetVisible(Value);
}

bool TControl::Enabled() const {
  return d->enabled;
}

void TControl::SetEnabled(bool Value) {
  d->enabled = Value;
  if (d->peer) d->peer->SetEnabled(Value);
}

int TControl::TabOrder() const {
  if (!d->tabStop) return -1;
  if (!d->parent) return std::max(d->wantedTabOrder, 0);
  const auto& list = tk::Private(d->parent).tabList;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TControl::SetTabOrder(int Value) {
  if (!d->tabStop || Value < 0) return;
  d->wantedTabOrder = Value;
  if (!d->parent) return;
  auto& list = tk::Private(d->parent).tabList;
  // Erasing and then inserting at the clamped place shifts the others: in [A, B, C], setting C to
  // 0 gives [C, A, B]; a place past the end appends.
  std::erase(list, this);
  const auto at = std::min(static_cast<size_t>(Value), list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
  tk::Private(d->parent).RechainTabOrder();
}

std::string TControl::AccessibleName() const {
  return d->accessibleName;
}

void TControl::SetAccessibleName(const std::string& Value) {
  d->accessibleName = Value;
  if (d->peer) d->peer->SetAccessibleName(Value);
}

std::string TControl::AccessibleDescription() const {
  return d->accessibleDescription;
}

void TControl::SetAccessibleDescription(const std::string& Value) {
  d->accessibleDescription = Value;
  if (d->peer) d->peer->SetAccessibleDescription(Value);
}

TWinControl::~TWinControl() {
  // Every control still placed here is taken off first, so that none keeps a dangling parent
  // and no peer stays placed on this one's.
  Impl& holder = tk::Private(this);
  for (TControl* c : holder.children) {
    Impl& child = tk::Private(c);
    child.parent = nullptr;
    if (child.peer) child.peer->SetParent(nullptr);
  }
  holder.children.clear();
  holder.tabList.clear();
}

int TWinControl::ControlCount() const {
  return static_cast<int>(tk::Private(this).children.size());
}

TControl* TWinControl::Controls(int Index) const {
  if (Index < 0 || Index >= ControlCount()) ThrowListIndexError(Index);
  return tk::Private(this).children[static_cast<size_t>(Index)];
}
