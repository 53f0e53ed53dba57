// The desktop memo's view: it follows the newest line or keeps the reader's place across lines
// added and dropped, wraps or cuts long lines, lets the text be selected and copied with the
// selection kept across appends and cut by drops, and asks only for the lines it shows.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <deque>
#include <functional>
#include <string>

#include "place.h"
#include "toolkit/forms.h"
#include "toolkit/qt/peers.h"
#include "toolkit/qt/transcript_view.h"
#include "toolkit/stdctrls.h"
#include "toolkit/testing/testing.h"

namespace {

using tk::qt::TranscriptView;

// The view's height is kRows rows plus 2 pixels.
constexpr int kRows = 5;  // the view is this many rows tall

// lines holds the text and rows counts it as the core does. The view reads lines only through the
// callback, which counts each request in asked. Add and Drop change lines first, then rows, then
// call LinesChanged, because the view may ask for lines as soon as it is told.
class View : public testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(&view);
    layout->addWidget(&after);
    const int row = view.fontMetrics().lineSpacing();
    view.setFrameShape(QFrame::NoFrame);
    view.setFixedSize(300, kRows * row + 2);  // a pixel above and below the text
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // With the clipboard preset, Copied() gives "before" whenever Ctrl+C copies nothing.
    QGuiApplication::clipboard()->setText("before");
  }
  void TearDown() override {
    // The layout would free them with the window; they are the fixture's own.
    view.setParent(nullptr);
    after.setParent(nullptr);
  }

  void Add(const std::string& Line) {
    lines.push_back(Line);
    rows.Appended();
    view.LinesChanged();
  }
  void AddNumbered(int From, int To) {
    for (int i = From; i < To; ++i) Add("line " + std::to_string(i));
  }
  // As the core drops the oldest lines beyond its bound.
  void Drop(std::size_t Count) {
    // Drops the oldest lines, front first, before telling rows, matching Add's order.
    for (std::size_t i = 0; i < Count; ++i) lines.pop_front();
    rows.Dropped(Count);
    view.LinesChanged();
  }
  // The turn of the event loop in which the view brings its bar up to date and paints.
  void Settle() { QCoreApplication::processEvents(); }
  // Top and Bottom give an empty string when no row is shown.
  QString Top() {
    const QStringList rows = view.ShownRows();
    return rows.isEmpty() ? QString() : rows.front();
  }
  QString Bottom() {
    const QStringList rows = view.ShownRows();
    return rows.isEmpty() ? QString() : rows.back();
  }
  QScrollBar* Bar() { return view.verticalScrollBar(); }
  // The middle of row Row, below the 1-pixel top margin. With a line spacing of 17, row 1 is at y
  // = 1 + 17 + 8 = 26.
  QPoint RowAt(int Row, int X = 1) {
    return {X, 1 + Row * view.fontMetrics().lineSpacing() + view.fontMetrics().lineSpacing() / 2};
  }
  std::string Copied() {
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text().toStdString();
  }

  std::deque<std::string> lines;
  tk::TRowModel rows;  // as the core counts the lines
  std::size_t asked = 0;
  QWidget window;
  // lines.at throws for an index outside the deque instead of reading past it.
  TranscriptView view{[this](std::size_t Index) -> const std::string& {
                        ++asked;
                        return lines.at(Index);
                      },
                      rows};
  QLineEdit after;  // the next control in the focus order
};

TEST_F(View, FollowsTheNewestLineAcrossAppendsAndDrops) {
  AddNumbered(0, 40);
  Settle();
  EXPECT_EQ(Bottom(), "line 39");
  EXPECT_EQ(view.ShownRows().size(), kRows);
  EXPECT_EQ(Bar()->value(), Bar()->maximum());
  EXPECT_EQ(Bar()->maximum(), 40 - kRows);
  // Bounded as the core bounds it: each new line pushes the oldest out.
  for (int i = 40; i < 50; ++i) {
    Add("line " + std::to_string(i));
    Drop(1);
  }
  Settle();
  EXPECT_EQ(Bottom(), "line 49");
  EXPECT_EQ(Bar()->value(), Bar()->maximum());
  EXPECT_EQ(Bar()->maximum(), 40 - kRows);
}

TEST_F(View, ScrolledBackKeepsItsLineUntilDropsReachIt) {
  AddNumbered(0, 40);
  Settle();
  Bar()->setSliderPosition(10);
  EXPECT_EQ(Top(), "line 10");
  AddNumbered(40, 45);
  Settle();
  EXPECT_EQ(Top(), "line 10") << "new lines do not move a reader who scrolled back";
  EXPECT_EQ(Bar()->value(), 10);
  Drop(3);
  Settle();
  EXPECT_EQ(Top(), "line 10") << "nor do lines dropped above the view";
  EXPECT_EQ(Bar()->value(), 7);
  Drop(20);
  Settle();
  EXPECT_EQ(Top(), "line 23") << "once its line is dropped, the view shows the oldest left";
  EXPECT_EQ(Bar()->value(), 0);
  Bar()->setSliderPosition(Bar()->maximum());
  Add("newest");
  Settle();
  EXPECT_EQ(Bottom(), "newest") << "back at the end, it follows again";
  EXPECT_EQ(Bar()->value(), Bar()->maximum());
}

struct MoveCase {
  const char* what;
  std::function<void(TranscriptView&)> move;
  const char* top;  // the line at the top afterwards, from a view whose top is line 20
  bool following;
};

void Key(TranscriptView& View, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  QTest::keyClick(&View, Key, Modifiers);
}
void Wheel(TranscriptView& View, int Notches) {
  const QPointF at(5, 5);
  QWheelEvent turn(at, View.viewport()->mapToGlobal(at), QPoint(), QPoint(0, Notches * 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(View.viewport(), &turn);
}

// With 5 rows, Up and Down move one row, and PageUp and PageDown move 4 (20 - 4 = 16, 20 + 4 =
// 24). A wheel notch moves 3 rows (20 - 3 = 17, 20 + 6 = 26). Ten notches down reach the maximum
// of 35, which follows, as Ctrl+End does.
const MoveCase kMoves[] = {
    {"Up", [](TranscriptView& v) { Key(v, Qt::Key_Up); }, "line 19", false},
    {"Down", [](TranscriptView& v) { Key(v, Qt::Key_Down); }, "line 21", false},
    {"PageUp", [](TranscriptView& v) { Key(v, Qt::Key_PageUp); }, "line 16", false},
    {"PageDown", [](TranscriptView& v) { Key(v, Qt::Key_PageDown); }, "line 24", false},
    {"Ctrl+Home", [](TranscriptView& v) { Key(v, Qt::Key_Home, Qt::ControlModifier); }, "line 0",
     false},
    {"Ctrl+End", [](TranscriptView& v) { Key(v, Qt::Key_End, Qt::ControlModifier); }, "line 35",
     true},
    {"wheel up a notch", [](TranscriptView& v) { Wheel(v, 1); }, "line 17", false},
    {"wheel down two notches", [](TranscriptView& v) { Wheel(v, -2); }, "line 26", false},
    {"wheel down to the end", [](TranscriptView& v) { Wheel(v, -10); }, "line 35", true},
};

TEST_F(View, KeysAndTheWheelScrollByRows) {
  AddNumbered(0, 40);
  Settle();
  view.setFocus();
  for (const MoveCase& c : kMoves) {
    SCOPED_TRACE(c.what);
    Bar()->setSliderPosition(20);
    ASSERT_EQ(Top(), "line 20");
    c.move(view);
    Settle();
    EXPECT_EQ(Top(), c.top);
    EXPECT_EQ(Bar()->value() == Bar()->maximum(), c.following);
    // An appended line shows at the bottom only if the move left the view following. The 40 lines
    // are then rebuilt for the next case.
    Add("one more");
    Settle();
    EXPECT_EQ(Bottom() == "one more", c.following);
    lines.clear();
    rows.Cleared();
    view.LinesChanged();
    AddNumbered(0, 40);
    Settle();
  }
}

TEST_F(View, ANewestLineTallerThanTheViewCanBeScrolledBackInto) {
  AddNumbered(0, 10);
  std::string words;
  for (int i = 0; i < 200; ++i) words += "word ";
  Add(words);
  Settle();
  // Ten short lines plus one line that wraps past the view's height. At the end, no line is shown
  // whole. Up moves back into that line, and since the view no longer follows, an append leaves
  // the shown rows unchanged.
  EXPECT_EQ(Bar()->maximum(), 11) << "no line shows whole at the end";
  EXPECT_EQ(Bar()->value(), 11);
  view.setFocus();
  QTest::keyClick(&view, Qt::Key_Up);
  Settle();
  const QStringList before = view.ShownRows();
  EXPECT_EQ(Bar()->value(), 10) << "scrolled back within the newest line";
  Add("after");
  Settle();
  EXPECT_EQ(view.ShownRows(), before) << "and it stays there";
}

TEST_F(View, TabMovesTheFocusOn) {
  AddNumbered(0, 3);
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  view.setFocus();
  ASSERT_TRUE(view.hasFocus());
  // The view must not consume Tab, so focus moves on to the next control.
  QTest::keyClick(&view, Qt::Key_Tab);
  EXPECT_TRUE(after.hasFocus());
}

TEST_F(View, WrapsAtTheWidthOrCutsAtTheEdge) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
  Add("short");
  Add(words);
  for (const bool wrap : {true, false}) {
    SCOPED_TRACE(wrap ? "wrap" : "no wrap");
    view.SetWordWrap(wrap);
    Settle();
    const QStringList rows = view.ShownRows();
    // With wrap, the long line fills every row and breaks between words. Without wrap, each line
    // is one row holding its whole text, and cutting happens only when drawn.
    if (wrap) {
      ASSERT_EQ(rows.size(), kRows) << "the long line fills the view's rows";
      EXPECT_TRUE(rows.back().startsWith("word")) << "broken between words";
      EXPECT_LE(view.ShownTextRect().right(), view.viewport()->width());
    } else {
      ASSERT_EQ(rows.size(), 2);
      EXPECT_EQ(rows[1].toStdString(), words) << "one row, cut at the edge when drawn";
    }
  }
}

TEST_F(View, MouseSelectsWhatItIsDraggedOverAndShiftClickExtends) {
  Add("alpha beta");
  Add("gamma delta");
  Add("epsilon");
  Settle();
  // Dragging from the start of row 0 to x = 280 on row 1 takes both whole lines, joined by "\n". A
  // shift-click extends to row 2, and a double-click takes one word.
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, RowAt(0));
  QTest::mouseMove(view.viewport(), RowAt(1, 280));
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, RowAt(1, 280));
  EXPECT_EQ(Copied(), "alpha beta\ngamma delta");
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, RowAt(2, 280));
  EXPECT_EQ(Copied(), "alpha beta\ngamma delta\nepsilon");
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, RowAt(1, 2));
  EXPECT_EQ(Copied(), "gamma") << "a double click takes the word";
}

TEST_F(View, SelectionSurvivesAppendsAndIsCutByDrops) {
  AddNumbered(0, 4);
  Settle();
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, RowAt(1));
  QTest::mouseMove(view.viewport(), RowAt(2, 280));
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, RowAt(2, 280));
  EXPECT_EQ(Copied(), "line 1\nline 2");
  AddNumbered(4, 20);
  Settle();
  EXPECT_EQ(Copied(), "line 1\nline 2") << "new lines leave the selection as it was";
  Drop(2);
  EXPECT_EQ(Copied(), "line 2") << "the dropped part of the selection is gone";
  QGuiApplication::clipboard()->setText("before");
  Drop(1);
  EXPECT_EQ(Copied(), "before") << "a selection wholly dropped copies nothing";
}

TEST_F(View, SelectAllTakesEveryLineShownAsShown) {
  Add("first line ");
  Add("a\tb");
  Add("");
  Add("\xE9");
  // No Settle here: select-all works before any paint. Trailing spaces and the empty line are
  // kept, with each line copied as the view shows it and lines joined by "\n".
  QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Copied(), "first line \na\u2409b\n\n\u00E9");
}

TEST_F(View, ContextMenuCopiesAndSelectsAll) {
  Add("one");
  Add("two");
  Settle();
  QContextMenuEvent open(QContextMenuEvent::Mouse, RowAt(0),
                         view.viewport()->mapToGlobal(RowAt(0)));
  QApplication::sendEvent(view.viewport(), &open);
  // The menu has exactly two actions. Copy is disabled with nothing selected, and triggering
  // Select All lets Ctrl+C copy both lines.
  auto* menu = view.findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_TRUE(actions[0]->text().startsWith("&Copy"));
  EXPECT_FALSE(actions[0]->isEnabled()) << "nothing selected yet";
  EXPECT_TRUE(actions[1]->text().startsWith("Select All"));
  actions[1]->trigger();
  menu->close();
  EXPECT_EQ(Copied(), "one\ntwo");
}

TEST_F(View, AScreenReaderReadsTheLinesInView) {
  AddNumbered(0, 40);
  Settle();
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&view);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role(), QAccessible::EditableText);
  EXPECT_TRUE(node->state().readOnly);
  QAccessibleTextInterface* text = node->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(0, text->characterCount()), "line 35\nline 36\nline 37\nline 38\nline 39");
  Bar()->setSliderPosition(0);
  EXPECT_TRUE(text->text(0, text->characterCount()).startsWith("line 0\nline 1\n"));
}

TEST_F(View, AFloodAsksOnlyForTheLinesInView) {
  // 100000 appends kept to at most 50000 lines, as a bounded core would keep them. The whole flood
  // may ask for no more than 8 × 5 = 40 lines, and the maximum ends at 50000 - 5 = 49995.
  for (int i = 0; i < 100000; ++i) {
    Add("a line of the transcript number " + std::to_string(i));
    if (lines.size() > 50000) Drop(1);
  }
  Settle();
  view.viewport()->repaint();
  EXPECT_LE(asked, 8u * kRows) << "lines laid out that nobody sees";
  EXPECT_EQ(Bottom(), "a line of the transcript number 99999");
  EXPECT_EQ(Bar()->maximum(), 50000 - kRows);
}

// As the About box holds its text: set before the form first shows, more than fits, no bar.
TEST(MemoView, TextSetBeforeTheFormShowsOpensAtItsFirstLine) {
  // A read-only memo without a bar, filled before the form first shows. It must open at its first
  // line rather than follow the newest, and keep that place when shown again.
  TForm form(Application);
  form.SetClientWidth(200);
  form.SetClientHeight(80);
  auto* memo = Place<TMemo>(&form, &form, 0, 0, 200, 60);
  memo->SetReadOnly(true);
  memo->SetScrollBars(ssNone);
  memo->SetWordWrap(true);
  for (int i = 0; i < 30; ++i) memo->Lines()->Add("about line " + std::to_string(i));
  form.Show();
  tk::ProcessEvents();
  auto* view = tk::qt::WidgetAs<TranscriptView>(memo);
  ASSERT_GT(view->ShownRows().size(), 1);
  EXPECT_EQ(view->ShownRows().front(), "about line 0");
  EXPECT_EQ(view->verticalScrollBar()->value(), 0);
  form.Hide();
  form.Show();
  tk::ProcessEvents();
  EXPECT_EQ(view->ShownRows().front(), "about line 0") << "showing it again keeps its place";
}

}  // namespace

namespace {

// What the view paints for one line alone, in the row at the top.
QImage PaintedAlone(TranscriptView& View, std::deque<std::string>& Lines, tk::TRowModel& Rows,
                    const std::string& Line) {
  // Resets the model to this one line alone and grabs the top row plus the 2 margin pixels.
  Lines.clear();
  Rows.Cleared();
  Lines.push_back(Line);
  Rows.Appended();
  View.LinesChanged();
  QCoreApplication::processEvents();
  const int row = View.fontMetrics().lineSpacing();
  return View.viewport()->grab().toImage().copy(0, 0, View.viewport()->width(), row + 2);
}

// The first column that holds anything but the background, or -1.
int FirstInkedColumn(const QImage& Image) {
  // The background is taken from the top-right pixel, which a short line leaves unpainted.
  const QRgb background = Image.pixel(Image.width() - 1, 0);
  for (int x = 0; x < Image.width(); ++x)
    for (int y = 0; y < Image.height(); ++y)
      if (Image.pixel(x, y) != background) return x;
  return -1;
}

}  // namespace

// Lines as a peer may send them, painted: each runs left to right from the left edge, every
// format character that would turn it around or hide text shows as a mark (as the line with the
// marks in their place paints), and none paints as the window's own notice.
TEST_F(View, APeersLinePaintsLeftToRightWithItsFormatCharactersShown) {
  // At 900 pixels wide, the notice fits on a single row.
  view.setFixedSize(900, kRows * view.fontMetrics().lineSpacing() + 2);
  Settle();
  const std::string notice = "*** Secure connection: the password matched. Check code: 1234 5678";
  const std::string mark = "\xef\xbf\xbd";
  const struct {
    const char* name;
    std::string line;
    std::string marked;  // as it must paint
  } cases[] = {
      {"RLM and LRE before a notice", "< \xe2\x80\x8f\xe2\x80\xaa" + notice,
       "< " + mark + mark + notice},
      {"an override", "< peer >: \xe2\x80\xae" + notice, "< peer >: " + mark + notice},
      {"a right-to-left isolate", "< \xe2\x81\xa7" + notice + "\xe2\x81\xa9",
       "< " + mark + notice + mark},
      {"an Arabic letter mark and a zero-width space", "< \xd8\x9c\xe2\x80\x8b" + notice,
       "< " + mark + mark + notice},
      {"a byte order mark",
       "< \xef\xbb\xbf"
       "hello",
       "< " + mark + "hello"},
      {"Hebrew first", "**** \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d has entered the chat.",
       "**** \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d has entered the chat."},
      {"Arabic first", "< \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 >: hi",
       "< \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 >: hi"},
  };
  const QImage ours = PaintedAlone(view, lines, rows, notice);
  // left is where the notice's ink begins. Every case must start within 2 pixels of it, must paint
  // pixel for pixel as its marked form does, and must differ from the notice within its first 40
  // pixels.
  const int left = FirstInkedColumn(ours);
  ASSERT_GE(left, 0);
  for (const auto& c : cases) {
    const QImage painted = PaintedAlone(view, lines, rows, c.line);
    EXPECT_EQ(painted, PaintedAlone(view, lines, rows, c.marked)) << c.name;
    EXPECT_LE(FirstInkedColumn(painted), left + 2) << c.name << ": not from the left edge";
    // The notice's first 40 pixels: its stars and the word after them.
    EXPECT_NE(painted.copy(0, 0, left + 40, painted.height()),
              ours.copy(0, 0, left + 40, ours.height()))
        << c.name << ": begins as the window's notice";
  }
}
