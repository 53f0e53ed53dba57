/*
 * Builds the status bar and the page control on Qt widgets. A status bar owns its panels in a
 * vector, and each panel's QLabel sits in the bar's horizontal layout in the same order; changing
 * a panel's width calls back into the bar's Relayout through a stored closure. A page control
 * wraps a QTabWidget and keeps its sheets in a vector that mirrors the tabs one to one, so a
 * sheet's position in that vector is its tab index. The page control and its sheets clear each
 * other's links when either is destroyed.
 */
#include "toolkit/comctrls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <algorithm>

#include "toolkit/control_p.h"
#include "toolkit/sysutils.h"
#include "toolkit/textcodec_p.h"

// ---- TStatusBar

struct TStatusPanel::Impl {
  // A QPointer, so a label destroyed along with the bar's widget reads as null and SetText then
  // only keeps the text.
  QPointer<QLabel> label;
  // Set by AddPanel to the owning bar's Relayout.
  std::function<void()> relayout;
  // The text exactly as the program gave it; the label shows only its visible form.
  std::string text;
  int width = 50;
};

TStatusPanel::TStatusPanel(std::unique_ptr<Impl> AImpl) : d(std::move(AImpl)) {}
TStatusPanel::~TStatusPanel() = default;

const std::string& TStatusPanel::Text() const {
  return d->text;
}

void TStatusPanel::SetText(const std::string& Value) {
  d->text = Value;
  // The label gets the ToVisibleLine form, so controls show as marks, while Text() still returns
  // the raw value.
  if (d->label) d->label->setText(tk::ToVisibleLine(Value));
}

int TStatusPanel::Width() const {
  return d->width;
}

void TStatusPanel::SetWidth(int Value) {
  d->width = Value;
  if (d->relayout) d->relayout();
}

struct TStatusBar::Impl : TControl::Impl {
  Impl() : TControl::Impl(new QWidget) {
    layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    // A new bar aligns to the bottom and is 19 pixels high until it is laid out.
    align = alBottom;
    widget->resize(100, 19);
  }

  // Every panel keeps its width except the last, which takes the rest of the bar.
  void Relayout() {
    for (size_t i = 0; i < panels.size(); ++i) {
      QLabel* label = tk::Private(panels[i].get()).label;
      if (!label) continue;
      const bool last = i + 1 == panels.size();
      // The last panel drops any fixed width it got while it was not last, so that it stretches.
      if (last) {
        label->setMinimumWidth(0);
        label->setMaximumWidth(QWIDGETSIZE_MAX);
      } else {
        label->setFixedWidth(panels[i]->Width());
      }
      // The layout index equals the panel index because AddPanel adds each label to the layout in
      // the same order it appends the panel. A panel with a null label keeps its old stretch.
      layout->setStretch(static_cast<int>(i), last ? 1 : 0);
    }
  }

  QHBoxLayout* layout;
  std::vector<std::unique_ptr<TStatusPanel>> panels;
};

TStatusBar::TStatusBar(TComponent* AOwner) : TControl(AOwner, std::make_unique<Impl>()) {}
TStatusBar::~TStatusBar() = default;

TStatusPanel* TStatusBar::AddPanel() {
  Impl& b = tk::Private(this);
  auto pi = std::make_unique<TStatusPanel::Impl>();
  pi->label = new QLabel(b.widget);
  pi->label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Plain text, so markup in a panel's text shows literally.
  pi->label->setTextFormat(Qt::PlainText);
  // Captures the bar's Impl by reference; the panel lives in that Impl's vector, so the closure
  // cannot outlive it.
  pi->relayout = [&b] { b.Relayout(); };
  b.layout->addWidget(pi->label);
  b.panels.push_back(std::make_unique<TStatusPanel>(std::move(pi)));
  b.Relayout();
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
  Impl() : TControl::Impl(new QTabWidget) { tabStop = true; }
  QTabWidget* tabs() const { return static_cast<QTabWidget*>(widget.data()); }

  // Index i here is tab i of the QTabWidget. SetPageControl keeps this by pairing push_back with
  // addTab, and removeTab with erase.
  std::vector<TTabSheet*> sheets;  // in tab order
};

struct TTabSheet::Impl : TControl::Impl {
  Impl() : TControl::Impl(new QWidget) { client = widget; }

  TPageControl* pageControl = nullptr;
  std::string caption;
  bool tabVisible = true;
};

TPageControl::TPageControl(TComponent* AOwner) : TControl(AOwner, std::make_unique<Impl>()) {}

TPageControl::~TPageControl() {
  // Clears each sheet's back link, so a sheet destroyed later does not erase itself from a list
  // that is already gone.
  for (TTabSheet* s : tk::Private(this).sheets) tk::Private(s).pageControl = nullptr;
}

int TPageControl::PageCount() const {
  return static_cast<int>(tk::Private(this).sheets.size());
}

TTabSheet* TPageControl::Pages(int Index) const {
  if (Index < 0 || Index >= PageCount()) ThrowListIndexError(Index);
  return tk::Private(this).sheets[static_cast<size_t>(Index)];
}

TTabSheet* TPageControl::ActivePage() const {
  // currentIndex is -1 when the tab widget has no tabs.
  const int index = tk::Private(this).tabs()->currentIndex();
  if (index < 0 || index >= PageCount()) return nullptr;
  return tk::Private(this).sheets[static_cast<size_t>(index)];
}

void TPageControl::SetActivePage(TTabSheet* Page) {
  // Ignores nullptr and sheets that belong to another page control.
  if (!Page || Page->PageControl() != this) return;
  tk::Private(this).tabs()->setCurrentIndex(Page->PageIndex());
}

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner, std::make_unique<Impl>()) {
  tk::Private(this).WatchClient();
}

TTabSheet::~TTabSheet() {
  // Freeing the page (in TControl's destructor) takes its tab off the tab widget.
  if (TPageControl* pc = tk::Private(this).pageControl) std::erase(tk::Private(pc).sheets, this);
}

TPageControl* TTabSheet::PageControl() const {
  return tk::Private(this).pageControl;
}

void TTabSheet::SetPageControl(TPageControl* Value) {
  Impl& s = tk::Private(this);
  if (s.pageControl == Value) return;
  if (TPageControl* old = s.pageControl) {
    // removeTab must come before the erase, because PageIndex reads the sheet's position in that
    // same list.
    tk::Private(old).tabs()->removeTab(PageIndex());
    std::erase(tk::Private(old).sheets, this);
  }
  s.pageControl = Value;
  if (!Value) {
    // Detaches the page widget, which removeTab left parented to the old tab widget.
    s.widget->setParent(nullptr);
    return;
  }
  tk::Private(Value).sheets.push_back(this);
  // addTab appends, so the returned index is the sheet's new last position. The caption and
  // visibility stored while detached are applied here.
  const int index = tk::Private(Value).tabs()->addTab(s.widget, tk::ToQString(s.caption));
  tk::Private(Value).tabs()->setTabVisible(index, s.tabVisible);
}

const std::string& TTabSheet::Caption() const {
  return tk::Private(this).caption;
}

void TTabSheet::SetCaption(const std::string& Value) {
  tk::Private(this).caption = Value;
  // The caption is stored even without a page control, so that a later SetPageControl shows it.
  if (TPageControl* pc = tk::Private(this).pageControl)
    tk::Private(pc).tabs()->setTabText(PageIndex(), tk::ToQString(Value));
}

bool TTabSheet::TabVisible() const {
  return tk::Private(this).tabVisible;
}

void TTabSheet::SetTabVisible(bool Value) {
  tk::Private(this).tabVisible = Value;
  if (TPageControl* pc = tk::Private(this).pageControl)
    tk::Private(pc).tabs()->setTabVisible(PageIndex(), Value);
}

int TTabSheet::PageIndex() const {
  TPageControl* pc = tk::Private(this).pageControl;
  if (!pc) return -1;
  const auto& list = tk::Private(pc).sheets;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}
