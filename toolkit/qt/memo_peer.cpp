// A memo as a TranscriptView: the core keeps the lines and counts them, the view lays out only
// the ones it shows.
#include <QFrame>
#include <QPalette>

#include "toolkit/qt/graphics.h"
#include "toolkit/qt/peers.h"
#include "toolkit/qt/transcript_view.h"
#include "toolkit/stdctrls.h"

namespace tk::qt {
namespace {

class MemoPeer final : public Peer<ws::MemoPeer> {
 public:
  explicit MemoPeer(TMemo* Memo)
      : Peer(Memo, new TranscriptView(ws::LinesOf(Memo), ws::RowsOf(Memo))) {
    // Where a view opens when it first shows is the model's rule (a memo that holds text by
    // then opens at its first line).
    TRowModel& rows = ws::RowsOf(Memo);
    OnEvent(view(), QEvent::Show, [this, &rows](QEvent*) {
      rows.Shown();
      LinesChanged();
      return false;
    });
  }

  void LinesChanged() override {
    if (view()) view()->LinesChanged();
  }

  void SetScrollBars(TScrollStyle Value) override {
    view()->setVerticalScrollBarPolicy(Value == ssVertical ? Qt::ScrollBarAlwaysOn
                                                           : Qt::ScrollBarAlwaysOff);
  }

  void SetWordWrap(bool Value) override { view()->SetWordWrap(Value); }

  void SetBorderStyle(TBorderStyle Value) override {
    view()->setFrameShape(Value == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
  }

  void ScrollPages(int Delta) override {
    if (view()) view()->ScrollPages(Delta);
  }

  void SetColor(TColor Value) override {
    QPalette p = view()->palette();
    p.setColor(QPalette::Base, ToQColor(Value));
    view()->setPalette(p);
  }

 private:
  TranscriptView* view() const { return static_cast<TranscriptView*>(widget.data()); }
};

}  // namespace

std::unique_ptr<ws::MemoPeer> Peers::Make(TMemo* Memo) {
  return std::make_unique<MemoPeer>(Memo);
}

}  // namespace tk::qt
