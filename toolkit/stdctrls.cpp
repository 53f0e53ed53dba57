#include "toolkit/stdctrls.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

#include "toolkit/control_p.h"
#include "toolkit/graphics_p.h"
#include "toolkit/guard.h"
#include "toolkit/keymap_p.h"
#include "toolkit/sysutils.h"
#include "toolkit/textcodec_p.h"

// ---- TMemo

namespace {

// Laying out one line takes time that grows faster than its length: a line of a megabyte would
// hold the window for a minute. Beyond this the view shows the line's beginning and how much
// more it holds; Lines() keeps all of it.
constexpr qsizetype MaxShownChars = 10000;

QString ShownLine(const std::string& S) {
  QString shown = tk::ToVisibleLine(S);
  if (shown.size() <= MaxShownChars) return shown;
  qsizetype keep = MaxShownChars;
  if (shown[keep - 1].isHighSurrogate()) --keep;
  const qsizetype rest = shown.size() - keep;
  shown.truncate(keep);
  return shown + QStringLiteral(" \u2026 (%1 more characters not shown)").arg(rest);
}

class MemoLines : public TStrings {
 public:
  explicit MemoLines(QPlainTextEdit* AView) : FView(AView) {}

  int Add(const std::string& S) override {
    const bool first = FLines.empty();
    FLines.push_back(S);
    // The oldest line goes first; the view drops its block when the update ends.
    if (FMaxLines > 0 && FLines.size() > FMaxLines) {
      SecureClear(FLines.front());
      FLines.pop_front();
    }
    if (FView) {
      BeginUpdate();
      // Placed by position, not moved to the end: moving lays out the block it leaves, and a
      // flood would pay to lay out every line, also the ones it pushes out unseen.
      FUpdate->setPosition(FView->document()->characterCount() - 1);
      // The document's first block exists already; every later line starts a block of its own.
      if (!first) FUpdate->insertBlock();
      FUpdate->insertText(ShownLine(S));
      EndUpdate();
    }
    return static_cast<int>(FLines.size()) - 1;
  }

  // The document lays itself out once for all the lines added in between.
  void BeginUpdate() override {
    if (FUpdates++ > 0 || !FView) return;
    FUpdate.emplace(FView->document());
    FUpdate->beginEditBlock();
  }
  void EndUpdate() override {
    if (FUpdates == 0 || --FUpdates > 0 || !FUpdate) return;
    FUpdate->endEditBlock();
    // An edit of its own: one that spanned the document from its first block to its last would
    // have the layout forget every block, so that even the ones in view are laid out anew.
    FUpdate->beginEditBlock();
    DropOldestBlocks();
    FUpdate->endEditBlock();
    FUpdate.reset();
  }

  void SetMaxLines(std::size_t Count) {
    FMaxLines = Count;
    while (FMaxLines > 0 && FLines.size() > FMaxLines) {
      SecureClear(FLines.front());
      FLines.pop_front();
    }
    if (!FView) return;
    // A bounded memo is a log: an undo history would keep every line it let go.
    if (Count > 0) FView->document()->setUndoRedoEnabled(false);
    BeginUpdate();
    EndUpdate();
  }
  std::size_t MaxLines() const { return FMaxLines; }

  void Clear() override {
    FLines.clear();
    if (FView) FView->clear();
  }

  int Count() const override { return static_cast<int>(FLines.size()); }

  const std::string& Strings(int Index) const override {
    if (Index < 0 || Index >= Count()) ThrowListIndexError(Index);
    return FLines[static_cast<size_t>(Index)];
  }

 private:
  // The blocks of lines that are no longer kept, in one removal. Qt's own bound on blocks walks
  // a cursor over them, which lays out every line it removes.
  void DropOldestBlocks() {
    QTextDocument* document = FView->document();
    const int extra = document->blockCount() - static_cast<int>(FMaxLines);
    if (FMaxLines == 0 || extra <= 0) return;
    FUpdate->setPosition(0);
    FUpdate->setPosition(document->findBlockByNumber(extra).position(), QTextCursor::KeepAnchor);
    FUpdate->removeSelectedText();
  }

  QPointer<QPlainTextEdit> FView;
  std::deque<std::string> FLines;  // the bytes as added; the view shows them decoded
  std::size_t FMaxLines = 0;       // 0: no bound
  int FUpdates = 0;
  std::optional<QTextCursor> FUpdate;  // the edit that an update holds open
};

}  // namespace

struct TMemo::Impl : TControl::Impl {
  Impl() : TControl::Impl(new QPlainTextEdit), lines(view()) {
    tabStop = true;
    view()->setTabChangesFocus(true);
    view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view()->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The platform's text box leaves a pixel around its text; Qt's own four would wrap lines
    // of the About box that were written to fit.
    view()->document()->setDocumentMargin(1);
    QScrollBar* bar = view()->verticalScrollBar();
    // Follow the newest line while the view is at the end; a user who scrolls up stops that
    // until they scroll back down.
    QObject::connect(bar, &QScrollBar::valueChanged, view(),
                     [this, bar](int value) { following = value >= bar->maximum(); });
    QObject::connect(bar, &QScrollBar::rangeChanged, view(), [this, bar](int, int max) {
      if (following) FollowTo(bar, max);
    });
    // A memo that holds text when it first shows (a text that comes with its form) opens at
    // its first line; once the view is back at the end it follows new lines again.
    tk::OnEvent(view(), QEvent::Show, [this, bar](QEvent*) {
      if (!shown && !view()->document()->isEmpty()) {
        following = false;
        bar->setValue(0);
      }
      shown = true;
      return false;
    });
  }

  QPlainTextEdit* view() const { return static_cast<QPlainTextEdit*>(widget.data()); }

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

  MemoLines lines;
  bool following = true;
  bool shown = false;
  TScrollStyle scrollBars = ssNone;
  TBorderStyle borderStyle = bsSingle;
  TColor color = clWindow;
};

TMemo::TMemo(TComponent* AOwner) : TControl(AOwner, std::make_unique<Impl>()) {}
TMemo::~TMemo() = default;

TStrings* TMemo::Lines() {
  return &tk::Private(this).lines;
}

int TMemo::MaxLines() const {
  return static_cast<int>(tk::Private(this).lines.MaxLines());
}
void TMemo::SetMaxLines(int Value) {
  tk::Private(this).lines.SetMaxLines(Value > 0 ? static_cast<std::size_t>(Value) : 0);
}

bool TMemo::ReadOnly() const {
  return tk::Private(this).view()->isReadOnly();
}
void TMemo::SetReadOnly(bool Value) {
  tk::Private(this).view()->setReadOnly(Value);
}

TScrollStyle TMemo::ScrollBars() const {
  return tk::Private(this).scrollBars;
}

void TMemo::SetScrollBars(TScrollStyle Value) {
  tk::Private(this).scrollBars = Value;
  tk::Private(this).view()->setVerticalScrollBarPolicy(
      Value == ssVertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

bool TMemo::WordWrap() const {
  return tk::Private(this).view()->lineWrapMode() == QPlainTextEdit::WidgetWidth;
}

void TMemo::SetWordWrap(bool Value) {
  tk::Private(this).view()->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth
                                                  : QPlainTextEdit::NoWrap);
}

TBorderStyle TMemo::BorderStyle() const {
  return tk::Private(this).borderStyle;
}

void TMemo::SetBorderStyle(TBorderStyle Value) {
  tk::Private(this).borderStyle = Value;
  tk::Private(this).view()->setFrameShape(Value == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
}

TColor TMemo::Color() const {
  return tk::Private(this).color;
}

void TMemo::SetColor(TColor Value) {
  Impl& memo = tk::Private(this);
  memo.color = Value;
  QPalette p = memo.view()->palette();
  p.setColor(QPalette::Base, tk::ToQColor(Value));
  memo.view()->setPalette(p);
}

// ---- TEdit

struct TEdit::Impl : TControl::Impl {
  Impl() : TControl::Impl(new QLineEdit) {
    tabStop = true;
    line()->setMaxLength(std::numeric_limits<int>::max());
  }

  QLineEdit* line() const { return static_cast<QLineEdit*>(widget.data()); }

  // The bytes last given to SetText, and how they were shown; Text() returns them unchanged
  // while the edit still shows exactly that.
  std::string bytes;
  QString shown;
  char passwordChar = 0;
};

TEdit::TEdit(TComponent* AOwner) : TControl(AOwner, std::make_unique<Impl>()) {
  QLineEdit* line = tk::Private(this).line();
  tk::OnEvent(line, QEvent::KeyPress, [this, line](QEvent* e) {
    if (!OnKeyDown || !line->isEnabled()) return false;
    auto* event = static_cast<QKeyEvent*>(e);
    const TKey before = tk::ToVirtualKey(event->key(), event->modifiers());
    TKey key = before;
    QPointer<QLineEdit> alive(line);
    tk::Guarded([&] { OnKeyDown(this, key, tk::ToShiftState(event->modifiers())); });
    // A handler that freed the edit, or set the key to 0, keeps the key from the edit.
    return !alive || (before != 0 && key == 0);
  });
}

std::string TEdit::Text() const {
  const Impl& edit = tk::Private(this);
  const QString now = edit.line()->text();
  if (now == edit.shown) return edit.bytes;
  return tk::FromQString(now);
}

void TEdit::SetText(const std::string& Value) {
  Impl& edit = tk::Private(this);
  edit.bytes = Value;
  edit.shown = tk::ToQString(Value);
  edit.line()->setText(edit.shown);
}

char TEdit::PasswordChar() const {
  return tk::Private(this).passwordChar;
}

void TEdit::SetPasswordChar(char Value) {
  tk::Private(this).passwordChar = Value;
  QLineEdit* line = tk::Private(this).line();
  if (Value == 0) {
    line->setEchoMode(QLineEdit::Normal);
    line->setStyleSheet(QString());
    return;
  }
  line->setEchoMode(QLineEdit::Password);
  // The style's own mask character differs between desktops; show exactly the one asked for.
  line->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }")
                          .arg(static_cast<unsigned char>(Value)));
}

// ---- TButton

struct TButton::Impl : TControl::Impl {
  Impl() : TControl::Impl(new QPushButton) {
    tabStop = true;
    push()->setAutoDefault(false);
    push()->setDefault(false);
  }

  QPushButton* push() const { return static_cast<QPushButton*>(widget.data()); }

  std::string caption;
};

TButton::TButton(TComponent* AOwner) : TControl(AOwner, std::make_unique<Impl>()) {
  QPushButton* push = tk::Private(this).push();
  QObject::connect(push, &QPushButton::clicked, push, [this] {
    if (OnClick) tk::Guarded([this] { OnClick(this); });
  });
  // Not being a default button, Qt's button would ignore Enter; the focused button takes it.
  tk::OnEvent(push, QEvent::KeyPress, [push](QEvent* e) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    push->click();
    return true;
  });
}

const std::string& TButton::Caption() const {
  return tk::Private(this).caption;
}

void TButton::SetCaption(const std::string& Value) {
  tk::Private(this).caption = Value;
  tk::Private(this).push()->setText(tk::ToQString(Value));
}

// ---- TCheckBox

struct TCheckBox::Impl : TControl::Impl {
  Impl() : TControl::Impl(new QCheckBox) { tabStop = true; }

  QCheckBox* box() const { return static_cast<QCheckBox*>(widget.data()); }

  std::string caption;
};

TCheckBox::TCheckBox(TComponent* AOwner) : TControl(AOwner, std::make_unique<Impl>()) {}

const std::string& TCheckBox::Caption() const {
  return tk::Private(this).caption;
}

void TCheckBox::SetCaption(const std::string& Value) {
  tk::Private(this).caption = Value;
  tk::Private(this).box()->setText(tk::ToQString(Value));
}

bool TCheckBox::Checked() const {
  return tk::Private(this).box()->isChecked();
}

void TCheckBox::SetChecked(bool Value) {
  tk::Private(this).box()->setChecked(Value);
}

// ---- TLabel

struct TLabel::Impl : TControl::Impl {
  Impl() : TControl::Impl(new QLabel) { text()->setTextFormat(Qt::PlainText); }

  QLabel* text() const { return static_cast<QLabel*>(widget.data()); }
  void Fit() { text()->resize(text()->sizeHint()); }

  std::string caption;
};

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, std::make_unique<Impl>()) {
  Impl& l = tk::Private(this);
  // The font arrives from the form when the label is placed, and may change later.
  tk::OnEvent(l.text(), QEvent::FontChange, [&l](QEvent*) {
    l.Fit();
    return false;
  });
}

const std::string& TLabel::Caption() const {
  return tk::Private(this).caption;
}

void TLabel::SetCaption(const std::string& Value) {
  Impl& label = tk::Private(this);
  label.caption = Value;
  label.text()->setText(tk::ToQString(Value));
  label.Fit();
}

void TLabel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  tk::Private(this).Fit();
}
