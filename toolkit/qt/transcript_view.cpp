#include "toolkit/qt/transcript_view.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "base/textcodec.h"

namespace tk::qt {
namespace {

// The platform's text box leaves a pixel around its text; Qt's own four would wrap lines of the
// About box that were written to fit.
constexpr int Margin = 1;

// A screen reader meets the transcript as the read-only text box it stands in for, and reads
// the lines in view: the whole transcript as one text would cost every query the length of the
// transcript, and the lines scrolled to are the ones the reader meant.
class TranscriptAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit TranscriptAccessible(TranscriptView* View)
      : QAccessibleWidget(View, QAccessible::EditableText), FView(View) {}

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType Type) override {
    if (Type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(Type);
  }

  using QAccessibleWidget::text;
  QString text(int Start, int End) const override { return Text().mid(Start, End - Start); }
  int characterCount() const override { return static_cast<int>(Text().size()); }
  // No caret and no selection of its own to tell: the view is read, not edited.
  void selection(int, int* Start, int* End) const override { *Start = *End = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* Start, int* End) const override {
    *Start = *End = 0;
    return {};
  }

 private:
  QString Text() const { return FView ? FView->TextInView() : QString(); }

  QPointer<TranscriptView> FView;
};

QAccessibleInterface* MakeAccessible(const QString&, QObject* Object) {
  if (auto* view = dynamic_cast<TranscriptView*>(Object)) return new TranscriptAccessible(view);
  return nullptr;
}

// The selection goes to the primary selection as well where the platform has one (X11).
void PutOnClipboard(const QString& Text, QClipboard::Mode Mode) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (Mode == QClipboard::Selection && !clipboard->supportsSelection()) return;
  if (!Text.isEmpty()) clipboard->setText(Text, Mode);
}

}  // namespace

TranscriptView::TranscriptView(TLineAt LineAt, TRowModel& Rows)
    : FLineAt(std::move(LineAt)), FModel(Rows), FRows(Rows) {
  static const bool accessible = (QAccessible::installFactory(MakeAccessible), true);
  (void)accessible;
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, 0);
  bar->setSingleStep(1);
  QObject::connect(bar, &QScrollBar::valueChanged, this, [this](int Value) { OnBarMoved(Value); });
}

void TranscriptView::LinesChanged() {
  Changed();
}

void TranscriptView::SetWordWrap(bool Value) {
  FWrap = Value ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap;
  Relayout();
}

void TranscriptView::Relayout() {
  FRows.Relayout();
  Changed();
}

// The repaint and the bar wait for the turn of the event loop after the change, so that a read
// that brings hundreds of lines pays for them once.
void TranscriptView::Changed() {
  if (FBarPending) return;
  FBarPending = true;
  viewport()->update();
  QMetaObject::invokeMethod(
      this, [this] { UpdateBar(); }, Qt::QueuedConnection);
}

QString TranscriptView::ShownText(std::size_t Index) const {
  const std::u32string shown = ShownLine(FLineAt(Index));
  return QString::fromUcs4(shown.data(), static_cast<qsizetype>(shown.size()));
}

int TranscriptView::TextWidth() const {
  return std::max(1, viewport()->width() - 2 * Margin);
}

int TranscriptView::RowHeight() const {
  return std::max(1, fontMetrics().lineSpacing());
}

int TranscriptView::RowsInView() const {
  return std::max(1, (viewport()->height() - 2 * Margin) / RowHeight());
}

TranscriptView::TRows::TLayOut TranscriptView::LayOut() const {
  return [this](std::size_t Index, int Width, TTextLine& Into) {
    Into.Layout = std::make_unique<QTextLayout>(ShownText(Index), font(), viewport());
    QTextOption option;
    option.setWrapMode(FWrap);
    // Every line runs left to right from the left edge, whatever its first strong character:
    // a peer's line cannot turn around to end (as drawn) where the window's own notices begin.
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    Into.Layout->setTextOption(option);
    Into.Layout->setCacheEnabled(true);
    // Every row is one line height below the last, so that a row's place in the view follows
    // from its count alone.
    const int height = RowHeight();
    Into.Layout->beginLayout();
    for (int y = 0;; y += height) {
      QTextLine line = Into.Layout->createLine();
      if (!line.isValid()) break;
      line.setLineWidth(Width);
      line.setPosition(QPointF(0, y));
    }
    Into.Layout->endLayout();
  };
}

std::vector<TranscriptView::TRows::TRow> TranscriptView::RowsShown() {
  return FRows.Rows(TextWidth(), RowsInView(), LayOut());
}

// The bar counts lines: below its maximum it is the first line in view, at its maximum the view
// follows; the maximum is the number of lines less those that show whole at the end, so every
// place scrolled back is below it. It moves by line numbers alone and lays out only the newest
// lines (those that fill the view when it follows).
void TranscriptView::UpdateBar() {
  FBarPending = false;
  const int rows = RowsInView();
  const std::size_t whole = FRows.LinesWholeAtEnd(TextWidth(), rows, LayOut());
  const int max = static_cast<int>(std::min<std::size_t>(FModel.Count() - whole, INT_MAX));
  int value = max;
  if (!FModel.Following()) {
    const auto top = FRows.TopPlace(TextWidth(), rows, LayOut());
    const uint64_t line = top.Line - FModel.FirstNumber();
    if (line < static_cast<uint64_t>(max)) {
      value = static_cast<int>(line);
    } else {
      // Scrolled to where the newest lines fill the view: from here it follows them.
      FModel.ToEnd();
      viewport()->update();
    }
  }
  QScrollBar* bar = verticalScrollBar();
  FSettingBar = true;
  bar->setPageStep(static_cast<int>(std::max<std::size_t>(whole, 1)));
  bar->setRange(0, max);
  bar->setValue(value);
  FSettingBar = false;
}

void TranscriptView::OnBarMoved(int Value) {
  if (FSettingBar) return;
  // At its end the bar follows the newest line; anywhere above, it holds the line it shows.
  if (Value >= verticalScrollBar()->maximum())
    FModel.ToEnd();
  else
    FModel.ToLine(FModel.FirstNumber() + static_cast<uint64_t>(Value));
  viewport()->update();
}

// The bar's moves are taken by line (OnBarMoved); what the view shows is painted anew, never
// moved as pixels.
void TranscriptView::scrollContentsBy(int, int) {
  viewport()->update();
}

void TranscriptView::ScrollRows(int Delta) {
  FRows.Scroll(Delta, TextWidth(), RowsInView(), LayOut());
  viewport()->update();
  UpdateBar();
}

void TranscriptView::ScrollPages(int Delta) {
  ScrollRows(Delta * std::max(1, RowsInView() - 1));
}

void TranscriptView::resizeEvent(QResizeEvent* Event) {
  QAbstractScrollArea::resizeEvent(Event);
  Changed();
}

void TranscriptView::changeEvent(QEvent* Event) {
  QAbstractScrollArea::changeEvent(Event);
  if (Event->type() == QEvent::FontChange) Relayout();
}

bool TranscriptView::Selection(TPos& Start, TPos& End) const {
  if (!FHasSelection || FModel.Count() == 0) return false;
  Start = std::min(FAnchor, FCursor);
  End = std::max(FAnchor, FCursor);
  // Lines dropped from the top cut the selection short; one wholly dropped is gone.
  if (End.Line < FModel.FirstNumber() || Start.Line >= FModel.EndNumber()) return false;
  if (Start.Line < FModel.FirstNumber()) Start = {FModel.FirstNumber(), 0};
  return Start < End;
}

QString TranscriptView::SelectedText() const {
  TPos start, end;
  if (!Selection(start, end)) return {};
  QString out;
  for (uint64_t n = start.Line; n <= end.Line && n < FModel.EndNumber(); ++n) {
    const QString text = ShownText(static_cast<std::size_t>(n - FModel.FirstNumber()));
    const int from = n == start.Line ? start.Column : 0;
    const int to = n == end.Line ? std::min<int>(end.Column, text.size()) : text.size();
    if (n != start.Line) out += u'\n';
    if (to > from) out += text.mid(from, to - from);
  }
  return out;
}

void TranscriptView::SelectAll() {
  if (FModel.Count() == 0) return;
  FAnchor = {FModel.FirstNumber(), 0};
  FCursor = {FModel.EndNumber() - 1, static_cast<int>(ShownText(FModel.Count() - 1).size())};
  FHasSelection = true;
  viewport()->update();
  PutOnClipboard(SelectedText(), QClipboard::Selection);
}

void TranscriptView::CopySelection() const {
  PutOnClipboard(SelectedText(), QClipboard::Clipboard);
}

TranscriptView::TPos TranscriptView::PosAt(QPoint Point) {
  const auto rows = RowsShown();
  if (rows.empty()) return {FModel.EndNumber(), 0};
  const int index = (Point.y() - Margin) / RowHeight();
  if (Point.y() < Margin) {
    const auto& top = rows.front();
    return {top.Number, top.Line->Layout->lineAt(static_cast<int>(top.Row)).textStart()};
  }
  if (index >= static_cast<int>(rows.size())) {
    const auto& last = rows.back();
    const QTextLine line = last.Line->Layout->lineAt(static_cast<int>(last.Row));
    return {last.Number, line.textStart() + line.textLength()};
  }
  const auto& row = rows[static_cast<std::size_t>(index)];
  const QTextLine line = row.Line->Layout->lineAt(static_cast<int>(row.Row));
  return {row.Number, line.xToCursor(Point.x() - Margin)};
}

void TranscriptView::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(Event);
  const TPos at = PosAt(Event->position().toPoint());
  if (!(Event->modifiers() & Qt::ShiftModifier) || !FHasSelection) FAnchor = at;
  FCursor = at;
  FHasSelection = true;
  FSelecting = true;
  viewport()->update();
}

void TranscriptView::mouseMoveEvent(QMouseEvent* Event) {
  if (!FSelecting || !(Event->buttons() & Qt::LeftButton)) return;
  const QPoint at = Event->position().toPoint();
  // Dragging past an edge scrolls a row at a time, so that a selection can reach beyond the view.
  if (at.y() < 0) ScrollRows(-1);
  if (at.y() >= viewport()->height()) ScrollRows(1);
  FCursor = PosAt(at);
  viewport()->update();
  PutOnClipboard(SelectedText(), QClipboard::Selection);
}

void TranscriptView::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return;
  const TPos at = PosAt(Event->position().toPoint());
  if (at.Line < FModel.FirstNumber() || at.Line >= FModel.EndNumber()) return;
  const QString text = ShownText(static_cast<std::size_t>(at.Line - FModel.FirstNumber()));
  int from = std::min<int>(at.Column, text.size()), to = from;
  while (from > 0 && text[from - 1].isLetterOrNumber()) --from;
  while (to < text.size() && text[to].isLetterOrNumber()) ++to;
  FAnchor = {at.Line, from};
  FCursor = {at.Line, to};
  FHasSelection = true;
  FSelecting = false;
  viewport()->update();
  PutOnClipboard(SelectedText(), QClipboard::Selection);
}

void TranscriptView::keyPressEvent(QKeyEvent* Event) {
  if (Event->matches(QKeySequence::Copy)) return CopySelection();
  if (Event->matches(QKeySequence::SelectAll)) return SelectAll();
  const bool ctrl = Event->modifiers() & Qt::ControlModifier;
  switch (Event->key()) {
    case Qt::Key_Up:
      return ScrollRows(-1);
    case Qt::Key_Down:
      return ScrollRows(1);
    case Qt::Key_PageUp:
      return ScrollPages(-1);
    case Qt::Key_PageDown:
      return ScrollPages(1);
    case Qt::Key_Home:
      if (!ctrl) break;
      FModel.ToTop();
      viewport()->update();
      return UpdateBar();
    case Qt::Key_End:
      if (!ctrl) break;
      FModel.ToEnd();
      viewport()->update();
      return UpdateBar();
    default:
      break;
  }
  // A read-only view takes no typing; the key goes on to the form.
  Event->ignore();
}

void TranscriptView::wheelEvent(QWheelEvent* Event) {
  FWheelRest += Event->angleDelta().y();
  const int notches = FWheelRest / QWheelEvent::DefaultDeltasPerStep;
  FWheelRest -= notches * QWheelEvent::DefaultDeltasPerStep;
  if (notches != 0) ScrollRows(-notches * QApplication::wheelScrollLines());
  Event->accept();
}

void TranscriptView::contextMenuEvent(QContextMenuEvent* Event) {
  // Shown without a loop of its own: the form may go while the menu is open.
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* copy =
      menu->addAction(QObject::tr("&Copy") + u'\t' +
                      QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText));
  TPos start, end;
  copy->setEnabled(Selection(start, end));
  QObject::connect(copy, &QAction::triggered, this, [this] { CopySelection(); });
  QAction* all =
      menu->addAction(QObject::tr("Select All") + u'\t' +
                      QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::NativeText));
  all->setEnabled(FModel.Count() > 0);
  QObject::connect(all, &QAction::triggered, this, [this] { SelectAll(); });
  menu->popup(Event->globalPos());
}

void TranscriptView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const auto rows = RowsShown();
  const int height = RowHeight();
  TPos start, end;
  const bool selected = Selection(start, end);
  QTextCharFormat highlight;
  highlight.setBackground(palette().brush(QPalette::Highlight));
  highlight.setForeground(palette().brush(QPalette::HighlightedText));
  painter.setPen(palette().color(QPalette::Text));
  // The rows of a line lie together in the view: its layout is drawn once for all of them.
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t next = i;
    while (next < rows.size() && rows[next].Number == rows[i].Number) ++next;
    const TRows::TRow& row = rows[i];
    const QRect area(0, Margin + static_cast<int>(i) * height, viewport()->width(),
                     static_cast<int>(next - i) * height);
    const QPointF at(Margin, area.top() - static_cast<double>(row.Row) * height);
    QList<QTextLayout::FormatRange> ranges;
    if (selected && row.Number >= start.Line && row.Number <= end.Line) {
      const int from = row.Number == start.Line ? start.Column : 0;
      const int to = row.Number == end.Line ? end.Column : row.Line->Layout->text().size();
      if (to > from) ranges.push_back({from, to - from, highlight});
    }
    painter.save();
    painter.setClipRect(area);
    row.Line->Layout->draw(&painter, at, ranges, area);
    painter.restore();
    i = next;
  }
}

QStringList TranscriptView::ShownRows() {
  QStringList out;
  for (const TRows::TRow& row : RowsShown()) {
    const QTextLine line = row.Line->Layout->lineAt(static_cast<int>(row.Row));
    out << row.Line->Layout->text().mid(line.textStart(), line.textLength());
  }
  return out;
}

QString TranscriptView::TextInView() {
  QStringList lines;
  std::optional<uint64_t> last;
  for (const TRows::TRow& row : RowsShown()) {
    if (row.Number == last) continue;  // a wrapped line is given once, whole
    lines << row.Line->Layout->text();
    last = row.Number;
  }
  return lines.join(u'\n');
}

QRect TranscriptView::ShownTextRect() {
  const auto rows = RowsShown();
  const int height = RowHeight();
  QRect text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const QTextLine line = rows[i].Line->Layout->lineAt(static_cast<int>(rows[i].Row));
    text |= QRect(Margin + qRound(line.x()), Margin + static_cast<int>(i) * height,
                  static_cast<int>(std::ceil(line.naturalTextWidth())), height);
  }
  return text;
}

}  // namespace tk::qt
