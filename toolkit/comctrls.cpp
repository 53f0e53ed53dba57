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
  QPointer<QLabel> label;
  std::function<void()> relayout;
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
  if (d->label) d->label->setText(tk::ToVisibleLine(Value));
}

int TStatusPanel::Width() const {
  return d->width;
}

void TStatusPanel::SetWidth(int Value) {
  d->width = Value;
  if (d->relayout) d->relayout();
}

struct TStatusBar::BarImpl : TControl::Impl {
  BarImpl() : Impl(new QWidget) {
    layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    align = alBottom;
    widget->resize(100, 19);
  }

  // Every panel keeps its width except the last, which takes the rest of the bar.
  void Relayout() {
    for (size_t i = 0; i < panels.size(); ++i) {
      QLabel* label = panels[i]->impl().label;
      if (!label) continue;
      const bool last = i + 1 == panels.size();
      if (last) {
        label->setMinimumWidth(0);
        label->setMaximumWidth(QWIDGETSIZE_MAX);
      } else {
        label->setFixedWidth(panels[i]->Width());
      }
      layout->setStretch(static_cast<int>(i), last ? 1 : 0);
    }
  }

  QHBoxLayout* layout;
  std::vector<std::unique_ptr<TStatusPanel>> panels;
};

TStatusBar::TStatusBar(TComponent* AOwner) : TControl(AOwner, std::make_unique<BarImpl>()) {}
TStatusBar::~TStatusBar() = default;

TStatusBar::BarImpl& TStatusBar::bar() const {
  return static_cast<BarImpl&>(impl());
}

TStatusPanel* TStatusBar::AddPanel() {
  BarImpl& b = bar();
  auto pi = std::make_unique<TStatusPanel::Impl>();
  pi->label = new QLabel(b.widget);
  pi->label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pi->label->setTextFormat(Qt::PlainText);
  pi->relayout = [&b] { b.Relayout(); };
  b.layout->addWidget(pi->label);
  b.panels.push_back(std::make_unique<TStatusPanel>(std::move(pi)));
  b.Relayout();
  return b.panels.back().get();
}

int TStatusBar::PanelCount() const {
  return static_cast<int>(bar().panels.size());
}

TStatusPanel* TStatusBar::Panels(int Index) const {
  if (Index < 0 || Index >= PanelCount()) ThrowListIndexError(Index);
  return bar().panels[static_cast<size_t>(Index)].get();
}

// ---- TPageControl and TTabSheet

struct TPageControl::PagesImpl : TControl::Impl {
  PagesImpl() : Impl(new QTabWidget) { tabStop = true; }
  QTabWidget* tabs() const { return static_cast<QTabWidget*>(widget.data()); }

  std::vector<TTabSheet*> sheets;  // in tab order
};

struct TTabSheet::SheetImpl : TControl::Impl {
  SheetImpl() : Impl(new QWidget) { client = widget; }

  TPageControl* pageControl = nullptr;
  std::string caption;
  bool tabVisible = true;
};

TPageControl::TPageControl(TComponent* AOwner) : TControl(AOwner, std::make_unique<PagesImpl>()) {}

TPageControl::~TPageControl() {
  for (TTabSheet* s : pages().sheets) s->sheet().pageControl = nullptr;
}

TPageControl::PagesImpl& TPageControl::pages() const {
  return static_cast<PagesImpl&>(impl());
}

int TPageControl::PageCount() const {
  return static_cast<int>(pages().sheets.size());
}

TTabSheet* TPageControl::Pages(int Index) const {
  if (Index < 0 || Index >= PageCount()) ThrowListIndexError(Index);
  return pages().sheets[static_cast<size_t>(Index)];
}

TTabSheet* TPageControl::ActivePage() const {
  const int index = pages().tabs()->currentIndex();
  if (index < 0 || index >= PageCount()) return nullptr;
  return pages().sheets[static_cast<size_t>(index)];
}

void TPageControl::SetActivePage(TTabSheet* Page) {
  if (!Page || Page->PageControl() != this) return;
  pages().tabs()->setCurrentIndex(Page->PageIndex());
}

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner, std::make_unique<SheetImpl>()) {
  sheet().WatchClient();
}

TTabSheet::~TTabSheet() {
  // Freeing the page (in TControl's destructor) takes its tab off the tab widget.
  if (TPageControl* pc = sheet().pageControl) std::erase(pc->pages().sheets, this);
}

TTabSheet::SheetImpl& TTabSheet::sheet() const {
  return static_cast<SheetImpl&>(impl());
}

TPageControl* TTabSheet::PageControl() const {
  return sheet().pageControl;
}

void TTabSheet::SetPageControl(TPageControl* Value) {
  SheetImpl& s = sheet();
  if (s.pageControl == Value) return;
  if (TPageControl* old = s.pageControl) {
    old->pages().tabs()->removeTab(PageIndex());
    std::erase(old->pages().sheets, this);
  }
  s.pageControl = Value;
  if (!Value) {
    s.widget->setParent(nullptr);
    return;
  }
  Value->pages().sheets.push_back(this);
  const int index = Value->pages().tabs()->addTab(s.widget, tk::ToQString(s.caption));
  Value->pages().tabs()->setTabVisible(index, s.tabVisible);
}

const std::string& TTabSheet::Caption() const {
  return sheet().caption;
}

void TTabSheet::SetCaption(const std::string& Value) {
  sheet().caption = Value;
  if (TPageControl* pc = sheet().pageControl)
    pc->pages().tabs()->setTabText(PageIndex(), tk::ToQString(Value));
}

bool TTabSheet::TabVisible() const {
  return sheet().tabVisible;
}

void TTabSheet::SetTabVisible(bool Value) {
  sheet().tabVisible = Value;
  if (TPageControl* pc = sheet().pageControl) pc->pages().tabs()->setTabVisible(PageIndex(), Value);
}

int TTabSheet::PageIndex() const {
  TPageControl* pc = sheet().pageControl;
  if (!pc) return -1;
  const auto& list = pc->pages().sheets;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}
