// A memo as a QPlainTextEdit: one block per line, following the newest line.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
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
      if (FFollowing) FollowTo(bar, max);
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
    const bool alone = !FUpdate;
    if (alone) BeginUpdate();
    // Placed by position, not moved to the end: moving lays out the block it leaves, and a
    // flood would pay to lay out every line, also the ones it pushes out unseen.
    FUpdate->setPosition(view()->document()->characterCount() - 1);
    // The document's first block exists already; every later line starts a block of its own.
    if (!FEmpty) FUpdate->insertBlock();
    FUpdate->insertText(QString::fromUcs4(shown.data(), static_cast<qsizetype>(shown.size())));
    FEmpty = false;
    if (alone) EndUpdate();
  }

  // The view drops the blocks of lines the core let go when the update ends.
  void Dropped(int) override {
    if (!FUpdate) DropOldestBlocks();
  }

  void Clear() override {
    FEmpty = true;
    if (view()) view()->clear();
  }

  void SetMaxLines(int Count) override {
    FMaxLines = Count;
    if (!view()) return;
    // A bounded memo is a log: an undo history would keep every line it let go.
    if (Count > 0) view()->document()->setUndoRedoEnabled(false);
    DropOldestBlocks();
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
    DropOldestBlocks();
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

  // The blocks of lines that are no longer kept, in one removal and an edit of its own. Qt's own
  // bound on blocks walks a cursor over them, which lays out every line it removes; and an edit
  // that spanned the document from its first block to its last would have the layout forget
  // every block, so that even the ones in view are laid out anew.
  void DropOldestBlocks() {
    if (!view() || FMaxLines <= 0) return;
    QTextDocument* document = view()->document();
    const int extra = document->blockCount() - FMaxLines;
    if (extra <= 0) return;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setPosition(0);
    cursor.setPosition(document->findBlockByNumber(extra).position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
  }

  // Jumps to the newest line. A view that is being drawn scrolls by measuring every line it
  // passes, which lays out each of them: a flood would lay out every line, seen or not. With
  // drawing held, the view only takes the new top line and draws what shows from there.
  void FollowTo(QScrollBar* Bar, int Max) {
    QWidget* viewport = view()->viewport();
    const bool drawing = viewport->updatesEnabled();
    viewport->setUpdatesEnabled(false);
    Bar->setValue(Max);
    viewport->setUpdatesEnabled(drawing);
  }

  bool FFollowing = true;
  bool FShown = false;
  bool FEmpty = true;
  int FMaxLines = 0;                   // 0: no bound
  std::optional<QTextCursor> FUpdate;  // the edit that an update holds open
};

}  // namespace

std::unique_ptr<ws::MemoPeer> MakeMemoPeer(TMemo* Memo) {
  return std::make_unique<MemoPeer>(Memo);
}

}  // namespace tk::qt
