// A memo as a TranscriptView: the core keeps the lines, the view counts them and lays out only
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
  explicit MemoPeer(TMemo* Memo) : Peer(Memo, new TranscriptView(ws::LinesOf(Memo))) {
    // A memo that holds text when it first shows (a text that comes with its form) opens at
    // its first line; once the view is back at the end it follows new lines again.
    OnEvent(view(), QEvent::Show, [this](QEvent*) {
      if (!FShown && view()->Count() > 0) view()->OpenAtTop();
      FShown = true;
      return false;
    });
  }

  void Append(const std::string&) override {
    if (view()) view()->Appended();
  }
  void Dropped(int Count) override {
    if (view() && Count > 0) view()->Dropped(static_cast<std::size_t>(Count));
  }
  void Clear() override {
    if (view()) view()->Cleared();
  }
  // The core drops the lines beyond the bound and says so (Dropped); the view holds none.
  void SetMaxLines(int) override {}
  // Every change only counts and asks for one repaint, so an update has nothing to hold.
  void BeginUpdate() override {}
  void EndUpdate() override {}
  // Both memos of the program are read-only, and the view is made for that alone: it takes no
  // typing either way.
  void SetReadOnly(bool) override {}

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

  bool FShown = false;
};

}  // namespace

std::unique_ptr<ws::MemoPeer> MakeMemoPeer(TMemo* Memo) {
  return std::make_unique<MemoPeer>(Memo);
}

}  // namespace tk::qt
