/*
 * Implements controls on Qt widgets: each TControl owns one widget, tagged with a property that
 * points back to the control so that ControlOf can map a widget to its control. A holder places
 * its children's widgets in its client widget and keeps two lists, children in placing order and
 * tabList in focus order. AddChild and SetTabOrder edit tabList, and RechainTabOrder hands it to
 * Qt. Realign lays out the aligned children when a child is placed, when an aligned child's bounds
 * or any child's alignment change, and, after WatchClient, whenever the client resizes.
 */
#include "toolkit/controls.h"

#include <QEvent>
#include <QVariant>
#include <algorithm>

#include "toolkit/control_p.h"
#include "toolkit/sysutils.h"

namespace {
// The dynamic property under which each widget holds a void* to its control; a widget that never
// got it yields nullptr, since an unset QVariant converts to a null pointer.
const char* const kControlProperty = "tk.control";
}

namespace tk {

TControl* ControlOf(const QWidget* Widget) {
  if (!Widget) return nullptr;
  return static_cast<TControl*>(Widget->property(kControlProperty).value<void*>());
}

}  // namespace tk

TControl::Impl::Impl(QWidget* AWidget) : widget(AWidget) {}

// A tab stop goes to the place asked for before it had a parent, clamped to the list's end: asked
// for 5 with two tab stops placed, it lands at 2; with none asked for, it goes last.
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
  std::erase(tabList, Child);
}

// Each widget is chained to the next in tabList order, skipping controls whose widget is gone; a
// list of one or none sets nothing.
void TControl::Impl::RechainTabOrder() {
  QWidget* previous = nullptr;
  for (TControl* c : tabList) {
    QWidget* w = tk::Private(c).widget;
    if (!w) continue;
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

// Stacks the top-aligned controls from the top edge and the bottom-aligned ones from the bottom
// edge, each at full width and in the order of their positions; a client-aligned control takes
// the rest.
void TControl::Impl::Realign() {
  if (!client) return;
  auto aligned = [this](TAlign a) {
    std::vector<QWidget*> list;
    for (TControl* c : children)
      if (tk::Private(c).align == a && tk::Private(c).widget) list.push_back(tk::Private(c).widget);
    return list;
  };
  QRect rest = client->rect();
  auto tops = aligned(alTop);
  // The sort is by present y and is stable, so controls at the same height keep their placing
  // order; the bottoms sort the other way, so the lowest takes the very bottom edge.
  std::stable_sort(tops.begin(), tops.end(),
                   [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
  for (QWidget* w : tops) {
    w->setGeometry(rest.left(), rest.top(), rest.width(), w->height());
    rest.setTop(rest.top() + w->height());
  }
  auto bottoms = aligned(alBottom);
  std::stable_sort(bottoms.begin(), bottoms.end(),
                   [](QWidget* a, QWidget* b) { return a->y() > b->y(); });
  for (QWidget* w : bottoms) {
    // QRect::bottom() is one less than top plus height, hence the +1: in a 200-high client, bottom
    // is 199, a 20-high control goes to y 180, and 179 becomes the new bottom.
    w->setGeometry(rest.left(), rest.bottom() + 1 - w->height(), rest.width(), w->height());
    rest.setBottom(rest.bottom() - w->height());
  }
  for (QWidget* w : aligned(alClient)) w->setGeometry(rest);
}

void TControl::Impl::WatchClient() {
  // The hook is a child of the client widget and is freed with it; returning false lets the widget
  // still get its resize event.
  tk::OnEvent(client.data(), QEvent::Resize, [this](QEvent*) {
    Realign();
    return false;
  });
}

TControl::TControl(TComponent* AOwner, std::unique_ptr<Impl> AImpl)
    : TComponent(AOwner), d(std::move(AImpl)) {
  d->self = this;
  if (d->widget) d->widget->setProperty(kControlProperty, QVariant::fromValue<void*>(this));
}

TControl::~TControl() {
  DestroyComponents();
  // Leaving the parent's lists keeps the parent from holding a pointer to a freed control.
  if (d->parent) tk::Private(d->parent).RemoveChild(this);
  delete d->widget.data();
}

TWinControl* TControl::Parent() const {
  return d->parent;
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == d->parent) return;
  if (d->parent) tk::Private(d->parent).RemoveChild(this);
  d->parent = AParent;
  if (!d->widget) return;
  d->widget->setParent(AParent ? tk::Private(AParent).client.data() : nullptr);
  if (AParent) {
    tk::Private(AParent).AddChild(this);
    // QWidget::setParent leaves the widget hidden, so the stored visibility is applied again once
    // the control is placed.
    d->widget->setVisible(d->visible);
  }
}

int TControl::Left() const {
  return d->widget ? d->widget->x() : 0;
}
int TControl::Top() const {
  return d->widget ? d->widget->y() : 0;
}
int TControl::Width() const {
  return d->widget ? d->widget->width() : 0;
}
int TControl::Height() const {
  return d->widget ? d->widget->height() : 0;
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (!d->widget) return;
  d->widget->setGeometry(ALeft, ATop, AWidth, AHeight);
  // Only an aligned control makes its parent lay out again, and that layout can override the
  // bounds just given.
  if (d->align != alNone && d->parent) tk::Private(d->parent).Realign();
}

TAlign TControl::Align() const {
  return d->align;
}

void TControl::SetAlign(TAlign Value) {
  d->align = Value;
  if (d->parent) tk::Private(d->parent).Realign();
}

bool TControl::Visible() const {
  return d->visible;
}

void TControl::SetVisible(bool Value) {
  d->visible = Value;
  // Off a parent only the flag is kept; SetParent applies it on placing.
  if (d->widget && d->parent) d->widget->setVisible(Value);
}

bool TControl::Enabled() const {
  return d->widget && d->widget->isEnabled();
}

void TControl::SetEnabled(bool Value) {
  if (d->widget) d->widget->setEnabled(Value);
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
  return d->widget ? d->widget->accessibleName().toStdString() : std::string();
}

void TControl::SetAccessibleName(const std::string& Value) {
  if (d->widget) d->widget->setAccessibleName(QString::fromStdString(Value));
}

std::string TControl::AccessibleDescription() const {
  return d->widget ? d->widget->accessibleDescription().toStdString() : std::string();
}

void TControl::SetAccessibleDescription(const std::string& Value) {
  if (d->widget) d->widget->setAccessibleDescription(QString::fromStdString(Value));
}

TWinControl::~TWinControl() {
  Impl& holder = tk::Private(this);
  // Nulling the parent keeps each child from calling RemoveChild on this holder later, from its
  // own destructor or from SetParent.
  for (TControl* c : holder.children) tk::Private(c).parent = nullptr;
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
