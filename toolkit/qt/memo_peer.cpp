// A memo as a QPlainTextEdit: one block per line, following the newest line.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <optional>

#include "toolkit/qt/graphics_p.h"
#include "toolkit/qt/peers_p.h"
#include "toolkit/textcodec.h"

namespace tk::qt {
namespace {

class MemoPeer final : public Peer<ws::MemoPeer> {
 public:
  explicit MemoPeer(TMemo* Memo) : Peer(Memo, new QPlainTextEdit) {
    view()->setTabChangesFocus(true);
    view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The platform's text box leaves a pixel around its text; Qt's own four would wrap lines
    // of the About box that were written to fit.
    view()->document()->setDocumentMargin(1);
    QScrollBar* bar = view()->verticalScrollBar();
    // Follow the newest line while the view is at the end; a user who scrolls up stops that
    // until they scroll back down.
    QObject::connect(bar, &QScrollBar::valueChanged, view(),
                     [this, bar](int value) { FFollowing = value >= bar->maximum(); });
    QObject::connect(bar, &QScrollBar::rangeChanged, view(), [this, bar](int, int max) {
      if (FFollowing) bar->setValue(max);
    });
    // A memo that holds text when it first shows (a text that comes with its form) opens at
    // its first line; once the view is back at the end it follows new lines again.
    OnEvent(view(), QEvent::Show, [this, bar](QEvent*) {
      if (!FShown && !view()->document()->isEmpty()) {
        FFollowing = false;
        bar->setValue(0);
      }
      FShown = true;
      return false;
    });
  }

  void Append(const std::string& Line) override {
    if (!view()) return;
    const std::u32string shown = ShownLine(Line);
    QTextCursor cursor = FUpdate ? *FUpdate : QTextCursor(view()->document());
    cursor.movePosition(QTextCursor::End);
    // The document's first block exists already; every later line starts a block of its own.
    if (!FEmpty) cursor.insertBlock();
    cursor.insertText(QString::fromUcs4(shown.data(), static_cast<qsizetype>(shown.size())));
    FEmpty = false;
  }

  // The document drops its oldest blocks by itself, bounded by SetMaxLines.
  void Dropped(int) override {}

  void Clear() override {
    FEmpty = true;
    if (view()) view()->clear();
  }

  void SetMaxLines(int Count) override {
    if (view()) view()->setMaximumBlockCount(Count);
  }

  // The document lays itself out once for all the lines added in between.
  void BeginUpdate() override {
    if (!view()) return;
    FUpdate.emplace(view()->document());
    FUpdate->beginEditBlock();
  }
  void EndUpdate() override {
    if (!FUpdate) return;
    FUpdate->endEditBlock();
    FUpdate.reset();
  }

  void SetReadOnly(bool Value) override { view()->setReadOnly(Value); }

  void SetScrollBars(TScrollStyle Value) override {
    view()->setVerticalScrollBarPolicy(Value == ssVertical ? Qt::ScrollBarAlwaysOn
                                                           : Qt::ScrollBarAlwaysOff);
  }

  void SetWordWrap(bool Value) override {
    view()->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  }

  void SetBorderStyle(TBorderStyle Value) override {
    view()->setFrameShape(Value == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
  }

  void SetColor(TColor Value) override {
    QPalette p = view()->palette();
    p.setColor(QPalette::Base, ToQColor(Value));
    view()->setPalette(p);
  }

 private:
  QPlainTextEdit* view() const { return static_cast<QPlainTextEdit*>(widget.data()); }

  bool FFollowing = true;
  bool FShown = false;
  bool FEmpty = true;
  std::optional<QTextCursor> FUpdate;  // the edit that an update holds open
};

}  // namespace

std::unique_ptr<ws::MemoPeer> MakeMemoPeer(TMemo* Memo) {
  return std::make_unique<MemoPeer>(Memo);
}

}  // namespace tk::qt
