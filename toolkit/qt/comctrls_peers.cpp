// The status bar, the page control and its tab sheets on Qt's widgets.
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <vector>

#include "toolkit/qt/peers.h"
#include "toolkit/qt/textcodec.h"

namespace tk::qt {
namespace {

// A row of sunken labels; every panel keeps its width except the last, which takes the rest.
class StatusBarPeer final : public Peer<ws::StatusBarPeer> {
 public:
  // The margin is 2 pixels at the top only, with 2 pixels between panels.
  explicit StatusBarPeer(TStatusBar* Bar) : Peer(Bar, new QWidget) {
    FLayout = new QHBoxLayout(widget);
    FLayout->setContentsMargins(0, 2, 0, 0);
    FLayout->setSpacing(2);
  }

  // Labels are added or removed at the end until there are Count of them. resize gives new panels
  // a width of 50 and keeps the old ones' widths: going from 2 to 4 panels gives widths w0, w1,
  // 50, 50.
  void SetPanelCount(int Count) override {
    while (static_cast<int>(FPanels.size()) < Count) {
      auto* label = new QLabel(widget);
      label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      label->setTextFormat(Qt::PlainText);
      FLayout->addWidget(label);
      FPanels.push_back(label);
    }
    while (static_cast<int>(FPanels.size()) > Count) {
      delete FPanels.back().data();
      FPanels.pop_back();
    }
    FWidths.resize(FPanels.size(), 50);
    Relayout();
  }

  // An index out of range is ignored. The width is stored even when the label itself is gone.
  void SetPanel(int Index, const std::string& Text, int Width) override {
    if (Index < 0 || Index >= static_cast<int>(FPanels.size())) return;
    if (QLabel* label = FPanels[static_cast<size_t>(Index)]) label->setText(ToVisibleText(Text));
    FWidths[static_cast<size_t>(Index)] = Width;
    Relayout();
  }

 private:
  // The stretch index matches the panel index because the labels are the layout's only items,
  // added in order.
  void Relayout() {
    for (size_t i = 0; i < FPanels.size(); ++i) {
      QLabel* label = FPanels[i];
      if (!label) continue;
      const bool last = i + 1 == FPanels.size();
      if (last) {
        label->setMinimumWidth(0);
        label->setMaximumWidth(QWIDGETSIZE_MAX);
      } else {
        label->setFixedWidth(FWidths[i]);
      }
      FLayout->setStretch(static_cast<int>(i), last ? 1 : 0);
    }
  }

  QHBoxLayout* FLayout;
  std::vector<QPointer<QLabel>> FPanels;
  std::vector<int> FWidths;
};

class PageControlPeer final : public Peer<ws::PageControlPeer> {
 public:
  explicit PageControlPeer(TPageControl* Pages) : Peer(Pages, new QTabWidget) {
    // Qt reports -1 here when no page remains.
    QObject::connect(tabs(), &QTabWidget::currentChanged, tabs(),
                     [Pages](int Index) { core::PageChosen(Pages, Index); });
  }

  void InsertPage(int Index, ws::TabSheetPeer* Sheet, const std::string& Caption,
                  bool TabVisible) override {
    // The cast to a reference throws std::bad_cast for a sheet peer that is not a Widgets.
    QWidget* page = dynamic_cast<Widgets&>(*Sheet).widget;
    // insertTab appends when Index is out of range, so visibility is set on the index it returns.
    const int at = tabs()->insertTab(Index, page, ToVisibleText(Caption));
    tabs()->setTabVisible(at, TabVisible);
  }

  void RemovePage(int Index) override {
    QWidget* page = tabs()->widget(Index);
    tabs()->removeTab(Index);
    // Qt's stack keeps a removed page as its child; a sheet without a page control has none.
    if (page) page->setParent(nullptr);
  }

  void SetPageCaption(int Index, const std::string& Caption) override {
    tabs()->setTabText(Index, ToVisibleText(Caption));
  }
  void SetPageVisible(int Index, bool TabVisible) override {
    tabs()->setTabVisible(Index, TabVisible);
  }
  void SetActivePage(int Index) override {
    // A negative index leaves the current page as it is.
    if (Index >= 0) tabs()->setCurrentIndex(Index);
  }

 private:
  QTabWidget* tabs() const { return static_cast<QTabWidget*>(widget.data()); }
};

// A page that holds controls; its tab widget decides its place and size.
class TabSheetPeer final : public HolderPeer<ws::TabSheetPeer> {
 public:
  // The page is its own client area, so controls sit directly on it.
  explicit TabSheetPeer(TTabSheet* Sheet) : HolderPeer(Sheet, new QWidget) {
    client = widget;
    // The size and position the tab widget gives the page go back to the core. Returning false
    // lets Qt handle the event as usual.
    OnEvent(widget.data(), QEvent::Resize, [this, Sheet](QEvent*) {
      core::Resized(Sheet, widget->width(), widget->height());
      return false;
    });
    OnEvent(widget.data(), QEvent::Move, [this, Sheet](QEvent*) {
      core::Moved(Sheet, widget->x(), widget->y());
      return false;
    });
  }

  // The tab widget places the page.
  void SetParent(ws::WinControlPeer*) override {}
  // The tab widget sets the page's bounds and shows only the current page, so the core's requests
  // are dropped.
  void SetBounds(const ws::TRect&) override {}
  void SetVisible(bool) override {}
};

}  // namespace

std::unique_ptr<ws::StatusBarPeer> Peers::Make(TStatusBar* Bar) {
  return std::make_unique<StatusBarPeer>(Bar);
}
std::unique_ptr<ws::PageControlPeer> Peers::Make(TPageControl* Pages) {
  return std::make_unique<PageControlPeer>(Pages);
}
std::unique_ptr<ws::TabSheetPeer> Peers::Make(TTabSheet* Sheet) {
  return std::make_unique<TabSheetPeer>(Sheet);
}

}  // namespace tk::qt
