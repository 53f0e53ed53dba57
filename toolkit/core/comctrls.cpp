/*
 * Keeps the state of status bars and page controls in the core and hands each change to the peer
 * the widget set made. A status bar owns its panels; each panel knows its bar and its index and
 * sends its text and width to the bar's peer whenever either changes. A page control keeps its tab
 * sheets in tab order along with the active one. Sheets join and leave through
 * TTabSheet::SetPageControl, which tells the peer, then lets ChooseActive pick the page and
 * ShowActive pass it on, while applying makes PageChosen ignore what the peer reports meanwhile.
 */
#include "toolkit/comctrls.h"

#include <algorithm>

#include "base/sysutils.h"
#include "toolkit/core/control.h"

// ---- TStatusBar

struct TStatusPanel::Impl {
  TStatusBar* bar = nullptr;
  int index = 0;
  std::string text;
  int width = 50;

  void Show() const;
};

struct TStatusBar::Impl : TControl::Impl {
  Impl() {
    align = alBottom;
    bounds.Height = 19;
  }
  tk::ws::StatusBarPeer& bar() const { return static_cast<tk::ws::StatusBarPeer&>(*peer); }

  std::vector<std::unique_ptr<TStatusPanel>> panels;
};

void TStatusPanel::Impl::Show() const {
  tk::Private(bar).bar().SetPanel(index, text, width);
}

TStatusPanel::TStatusPanel(std::unique_ptr<Impl> AImpl) : d(std::move(AImpl)) {}
TStatusPanel::~TStatusPanel() = default;

const std::string& TStatusPanel::Text() const {
  return d->text;
}

void TStatusPanel::SetText(const std::string& Value) {
  d->text = Value;
  d->Show();
}

int TStatusPanel::Width() const {
  return d->width;
}

void TStatusPanel::SetWidth(int Value) {
  d->width = Value;
  d->Show();
}

TStatusBar::TStatusBar(TComponent* AOwner) : TControl(AOwner, std::make_unique<Impl>()) {
  Impl& b = tk::Private(this);
  b.Attach(tk::ws::Require().CreateStatusBar(this));
  b.bar().SetPanelCount(0);
}

TStatusBar::~TStatusBar() = default;

TStatusPanel* TStatusBar::AddPanel() {
  Impl& b = tk::Private(this);
  auto panel = std::make_unique<TStatusPanel::Impl>();
  panel->bar = this;
  // Panels are only appended, so the index given here stays the panel's place.
  panel->index = static_cast<int>(b.panels.size());
  b.panels.push_back(std::make_unique<TStatusPanel>(std::move(panel)));
  // The peer gets the new count before the panel's contents, so that it has a slot at that index.
  b.bar().SetPanelCount(static_cast<int>(b.panels.size()));
  tk::Private(b.panels.back().get()).Show();
  return b.panels.back().get();
}

int TStatusBar::PanelCount() const {
  return static_cast<int>(tk::Private(this).panels.size());
}

TStatusPanel* TStatusBar::Panels(int Index) const {
  if (Index < 0 || Index >= PanelCount()) ThrowListIndexError(Index);
  return tk::Private(this).panels[static_cast<size_t>(Index)].get();
}

// ---- TPageControl and TTabSheet

struct TPageControl::Impl : TControl::Impl {
  Impl() { tabStop = true; }
  tk::ws::PageControlPeer& tabs() const { return static_cast<tk::ws::PageControlPeer&>(*peer); }

  // Gives -1 for a sheet not on this control and for nullptr, which is how ShowActive reports that
  // no page is active.
  int IndexOf(const TTabSheet* Sheet) const {
    const auto at = std::find(sheets.begin(), sheets.end(), Sheet);
    return at == sheets.end() ? -1 : static_cast<int>(at - sheets.begin());
  }

  // Keeps a shown page while its tab can be chosen; else the next tab that can, or failing that
  // the one before, comes forward (the one before the gone tab's place when it was the last).
  void ChooseActive(int GoneAt = -1);
  // Tells the peer, which may have chosen a page of its own meanwhile.
  void ShowActive() {
    ++applying;
    tabs().SetActivePage(IndexOf(active));
    --applying;
  }

  std::vector<TTabSheet*> sheets;  // in tab order
  TTabSheet* active = nullptr;
  // While the core tells the peer of a change, the pages the peer shows on its way mean nothing.
  int applying = 0;
};

struct TTabSheet::Impl : TControl::Impl {
  Impl() { holder = true; }
  TPageControl* pageControl = nullptr;
  std::string caption;
  bool tabVisible = true;
};

// Hiding the active B of [A, B, C]: at is 1, so the search runs forward from C and, if C is hidden
// too, back to A. Removing the active last sheet C: active is already null and GoneAt is 2, so the
// forward search over the two left finds nothing and the backward one starts at B. With no tab
// visible, active stays null.
void TPageControl::Impl::ChooseActive(int GoneAt) {
  const auto choosable = [this](int i) {
    return tk::Private(sheets[static_cast<size_t>(i)]).tabVisible;
  };
  int from = GoneAt;
  if (active) {
    const int at = IndexOf(active);
    if (at >= 0 && choosable(at)) return;
    from = at >= 0 ? at + 1 : GoneAt;
  }
  active = nullptr;
  const int count = static_cast<int>(sheets.size());
  if (from < 0) from = 0;
  for (int i = from; i < count && !active; ++i)
    if (choosable(i)) active = sheets[static_cast<size_t>(i)];
  for (int i = std::min(from, count) - 1; i >= 0 && !active; --i)
    if (choosable(i)) active = sheets[static_cast<size_t>(i)];
}

TPageControl::TPageControl(TComponent* AOwner) : TControl(AOwner, std::make_unique<Impl>()) {
  Impl& p = tk::Private(this);
  p.Attach(tk::ws::Require().CreatePageControl(this));
  p.ShowActive();
}

TPageControl::~TPageControl() {
  // The sheets leave first, so that none stays placed on the peer that goes with this one.
  Impl& p = tk::Private(this);
  // applying is raised for good, so nothing the peer reports while its pages go is taken; nulling
  // each sheet's pageControl keeps the sheet's own destructor from leaving again. After the pop,
  // the size is the popped sheet's index.
  ++p.applying;
  while (!p.sheets.empty()) {
    tk::Private(p.sheets.back()).pageControl = nullptr;
    p.sheets.pop_back();
    p.tabs().RemovePage(static_cast<int>(p.sheets.size()));
  }
  p.active = nullptr;
}

int TPageControl::PageCount() const {
  return static_cast<int>(tk::Private(this).sheets.size());
}

TTabSheet* TPageControl::Pages(int Index) const {
  if (Index < 0 || Index >= PageCount()) ThrowListIndexError(Index);
  return tk::Private(this).sheets[static_cast<size_t>(Index)];
}

TTabSheet* TPageControl::ActivePage() const {
  return tk::Private(this).active;
}

void TPageControl::SetActivePage(TTabSheet* Page) {
  // Ignored for nullptr and for a sheet on another page control or on none.
  if (!Page || Page->PageControl() != this) return;
  Impl& p = tk::Private(this);
  p.active = Page;
  p.ShowActive();
}

namespace tk::core {

void PageChosen(TPageControl* Pages, int Index) {
  TPageControl::Impl& p = tk::Private(Pages);
  // The peer reports a page it brought forward; only the active pointer changes, and nothing
  // changes while the core is changing the peer or for an index outside the pages.
  if (p.applying > 0 || Index < 0 || Index >= Pages->PageCount()) return;
  p.active = p.sheets[static_cast<size_t>(Index)];
}

}  // namespace tk::core

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner, std::make_unique<Impl>()) {
  Impl& s = tk::Private(this);
  s.Attach(tk::ws::Require().CreateTabSheet(this));
  // A sheet's peer starts with an empty focus order.
  static_cast<tk::ws::WinControlPeer&>(*s.peer).SetTabOrder({});
}

TTabSheet::~TTabSheet() {
  SetPageControl(nullptr);
}

TPageControl* TTabSheet::PageControl() const {
  return tk::Private(this).pageControl;
}

void TTabSheet::SetPageControl(TPageControl* Value) {
  Impl& s = tk::Private(this);
  if (s.pageControl == Value) return;
  auto* sheetPeer = static_cast<tk::ws::TabSheetPeer*>(s.peer.get());
  if (TPageControl* old = s.pageControl) {
    TPageControl::Impl& o = tk::Private(old);
    // The index is taken before the sheet leaves the list; ChooseActive uses it to pick a
    // neighbour when this sheet was active.
    const int at = PageIndex();
    ++o.applying;
    o.tabs().RemovePage(at);
    --o.applying;
    std::erase(o.sheets, this);
    if (o.active == this) o.active = nullptr;
    o.ChooseActive(at);
    o.ShowActive();
  }
  s.pageControl = Value;
  if (!Value) return;
  TPageControl::Impl& p = tk::Private(Value);
  // Appended, so PageIndex gives the last index; ChooseActive then keeps a visible active page or,
  // when there is none, picks the first visible tab.
  p.sheets.push_back(this);
  ++p.applying;
  p.tabs().InsertPage(PageIndex(), sheetPeer, s.caption, s.tabVisible);
  --p.applying;
  p.ChooseActive();
  p.ShowActive();
}

const std::string& TTabSheet::Caption() const {
  return tk::Private(this).caption;
}

void TTabSheet::SetCaption(const std::string& Value) {
  tk::Private(this).caption = Value;
  if (TPageControl* pc = tk::Private(this).pageControl)
    tk::Private(pc).tabs().SetPageCaption(PageIndex(), Value);
}

bool TTabSheet::TabVisible() const {
  return tk::Private(this).tabVisible;
}

void TTabSheet::SetTabVisible(bool Value) {
  Impl& s = tk::Private(this);
  s.tabVisible = Value;
  TPageControl* pc = s.pageControl;
  if (!pc) return;
  TPageControl::Impl& p = tk::Private(pc);
  ++p.applying;
  p.tabs().SetPageVisible(PageIndex(), Value);
  --p.applying;
  // Hiding the active tab moves the selection to a neighbour; showing one when none was visible
  // makes it active.
  p.ChooseActive();
  p.ShowActive();
}

int TTabSheet::PageIndex() const {
  TPageControl* pc = tk::Private(this).pageControl;
  return pc ? tk::Private(pc).IndexOf(this) : -1;
}
