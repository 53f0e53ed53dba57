#include "toolkit/testing/testing.h"

#include <fcntl.h>
#include <unistd.h>
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaEnum>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "base/sysutils.h"
#include "toolkit/comctrls.h"
#include "toolkit/core/forms.h"
#include "toolkit/forms.h"
#include "toolkit/guard.h"
#include "toolkit/menus.h"
#include "toolkit/qt/face.h"
#include "toolkit/qt/keymap.h"
#include "toolkit/qt/peers.h"
#include "toolkit/qt/textcodec.h"
#include "toolkit/qt/transcript_view.h"
#include "toolkit/stdctrls.h"

namespace tk {
using qt::ControlOf;
using qt::WidgetAs;
using qt::WidgetOf;

namespace {

std::vector<ErrorBoxShown>& Recorded() {
  static std::vector<ErrorBoxShown> boxes;
  return boxes;
}

// Keys go to the active window, as on a desktop; make the control's window that one first.
void Activate(QWidget* Widget) {
  QWidget* window = Widget->window();
  if (window->isActiveWindow()) return;
  window->activateWindow();
  (void)QTest::qWaitForWindowActive(window, 1000);
}

// Where keys for the control go: for a form, its focused control.
QWidget* KeyTarget(TControl* Control) {
  QWidget* w = WidgetOf(Control);
  if (dynamic_cast<TForm*>(Control)) {
    if (QWidget* focus = w->focusWidget()) return focus;
  }
  return w;
}

// The Qt key for one typed character: letters by their capital, Latin-1 by its code.
Qt::Key KeyFor(char32_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<Qt::Key>(Qt::Key_A + (c - 'a'));
  if (c >= 0x20 && c <= 0xFF) return static_cast<Qt::Key>(QChar::toUpper(c));
  return Qt::Key_unknown;
}

std::function<void(TForm*)>& Hook() {
  static std::function<void(TForm*)> hook;
  return hook;
}

// Sees every form that shows, and calls the hook for each one that shows modally, from the first
// turn of its nested loop.
class ModalWatch : public QObject {
 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::Show || !Watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(Watched);
    auto* form = window->isWindow() ? dynamic_cast<TForm*>(ControlOf(window)) : nullptr;
    if (!form || !IsModal(form)) return false;
    QTimer::singleShot(0, window, [form] {
      // A copy, so that a hook that replaces itself runs to its end.
      const std::function<void(TForm*)> hook = Hook();
      if (hook && IsModal(form)) Guarded([&] { hook(form); });
    });
    return false;
  }
};

// The offscreen platform reports every window feature it lacks; those notes are only noise.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("This plugin does not support"))) return;
  if (message.startsWith(QLatin1String("QStandardPaths:"))) return;
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

void InitForTests(int& argc, char** argv, const char* Platform) {
  setenv("QT_QPA_PLATFORM", Platform, 1);
  qInstallMessageHandler(QuietHandler);
  Application->Initialize(argc, argv);
  SetErrorBox([](const std::string& title, const std::string& message) {
    Recorded().push_back({title, message});
  });
}

void FinishTests() {
  SetModalHook(nullptr);
  Application->Finalize();
}

std::vector<ErrorBoxShown> TakeErrorBoxes() {
  return std::exchange(Recorded(), {});
}

void SetModalHook(std::function<void(TForm* Form)> NewHook) {
  static ModalWatch* watch = nullptr;
  Hook() = std::move(NewHook);
  if (Hook() && !watch) {
    watch = new ModalWatch;
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(watch);
  } else if (!Hook() && watch) {
    delete watch;  // also takes it off the application
    watch = nullptr;
  }
}

bool ProcessEventsUntil(const std::function<bool()>& Done, int TimeoutMs) {
  QDeadlineTimer deadline(TimeoutMs);
  // A timer that ticks keeps the wait from sleeping past the deadline.
  QTimer tick;
  tick.start(10);
  while (!Done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void ProcessEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Click(TButton* Button) {
  auto* push = WidgetAs<QPushButton>(Button);
  // A user cannot click what is not on the screen: a hidden button, or one on a hidden page.
  if (!push->isVisible() || !push->isEnabled()) return;
  QTest::mouseClick(push, Qt::LeftButton, {}, push->rect().center());
}

void CloseFromTitleBar(TForm* Form) {
  QWidget* window = WidgetOf(Form);
  // The window system's close request goes to the native window, as the close box sends it.
  if (QWindow* handle = window->windowHandle()) {
    QCloseEvent event;
    QCoreApplication::sendEvent(handle, &event);
  } else {
    window->close();
  }
}

void ChooseMenuItem(TMenuItem* Item) {
  qt::ActionOf(Item)->trigger();
}

void KeyDown(TControl* Control, TKey Key, TShiftState Shift) {
  Activate(WidgetOf(Control));
  QTest::keyClick(KeyTarget(Control), ToQtKey(Key), ToModifiers(Shift));
}

void TypeText(TControl* Control, const std::string& Text) {
  Activate(WidgetOf(Control));
  QWidget* target = KeyTarget(Control);
  // The text may be a password: its one decoded copy here is wiped.
  std::u32string chars = DecodeBytes(Text);
  for (char32_t c : chars) {
    const QString text = QString::fromUcs4(&c, 1);
    QTest::sendKeyEvent(QTest::Click, target, KeyFor(c), text, Qt::NoModifier);
  }
  SecureClear(chars);
}

void SetFocus(TControl* Control) {
  QWidget* w = WidgetOf(Control);
  Activate(w);
  w->setFocus(Qt::OtherFocusReason);
}

TControl* FocusedControl() {
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (TControl* c = ControlOf(w)) return c;
  return nullptr;
}

std::vector<std::string> ShownLines(TMemo* Memo) {
  const auto* view = WidgetAs<qt::TranscriptView>(Memo);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < view->Count(); ++i) lines.push_back(FromQString(view->ShownText(i)));
  return lines;
}

std::string ShownText(TEdit* Edit) {
  return FromQString(WidgetAs<QLineEdit>(Edit)->displayText());
}

void SelectAllAndCopy(TControl* Control) {
  QWidget* w = WidgetOf(Control);
  Activate(w);
  QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
}

std::string ClipboardText() {
  return FromQString(QGuiApplication::clipboard()->text());
}

ScrollPosition MemoScroll(TMemo* Memo) {
  QScrollBar* bar = WidgetAs<qt::TranscriptView>(Memo)->verticalScrollBar();
  return {bar->value(), bar->maximum()};
}

void ScrollMemoTo(TMemo* Memo, int Value) {
  QScrollBar* bar = WidgetAs<qt::TranscriptView>(Memo)->verticalScrollBar();
  bar->setSliderPosition(Value);
}

TextPlacement MemoTextPlacement(TMemo* Memo) {
  auto* view = WidgetAs<qt::TranscriptView>(Memo);
  view->verticalScrollBar()->setValue(0);
  const QRect text = view->ShownTextRect();
  const QRect area = view->viewport()->rect();
  return {{text.x(), text.y(), text.width(), text.height()},
          {area.x(), area.y(), area.width(), area.height()}};
}

std::string ShownFontFamily(TControl* Control) {
  return FromQString(QFontInfo(WidgetOf(Control)->font()).family());
}

std::string ShownFontFamily(TMainMenu* Menu) {
  return FromQString(QFontInfo(qt::BarOf(Menu)->font()).family());
}

std::vector<Rect> MenuBarItemRects(TForm* Form) {
  std::vector<Rect> rects;
  if (!Form->Menu()) return rects;
  QMenuBar* bar = qt::BarOf(Form->Menu());
  for (QAction* action : bar->actions()) {
    const QRect r = bar->actionGeometry(action).translated(bar->pos());
    rects.push_back({r.x(), r.y(), r.width(), r.height()});
  }
  return rects;
}

Rect ClientRect(TForm* Form) {
  const QRect r = qt::ClientOf(Form)->geometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

ShownMenuItem ShownItem(TMenuItem* Item) {
  const QAction* action = qt::ActionOf(Item);
  return {FromQString(action->text()), action->isSeparator()};
}

void ResizeWindow(TForm* Form, int Width, int Height) {
  QWidget* window = WidgetOf(Form);
  const QWidget* client = qt::ClientOf(Form);
  window->resize(window->width() + Width - client->width(),
                 window->height() + Height - client->height());
  ProcessEvents();
}

std::vector<std::string> RowsInView(TMemo* Memo) {
  std::vector<std::string> rows;
  for (const QString& row : WidgetAs<qt::TranscriptView>(Memo)->ShownRows())
    rows.push_back(FromQString(row));
  return rows;
}

Rect WindowRect(TForm* Form) {
  const QRect r = WidgetOf(Form)->geometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

Rect ScreenRect() {
  const QRect r = QGuiApplication::primaryScreen()->availableGeometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

FrameHints Frame(TForm* Form) {
  const QWidget* w = WidgetOf(Form);
  const Qt::WindowFlags f = w->windowFlags();
  return {f.testFlag(Qt::WindowMinimizeButtonHint), f.testFlag(Qt::WindowMaximizeButtonHint),
          f.testFlag(Qt::WindowCloseButtonHint), w->minimumSize() != w->maximumSize()};
}

bool IsModal(TForm* Form) {
  return tk::Private(Form).modalLoop != nullptr;
}

namespace {

void CollectAccessible(QAccessibleInterface* Node, std::vector<AccessibleControl>& Found) {
  if (!Node) return;
  if (const TControl* c = ControlOf(qobject_cast<QWidget*>(Node->object()))) {
    Found.push_back({c->Name(), QMetaEnum::fromType<QAccessible::Role>().valueToKey(Node->role()),
                     FromQString(Node->text(QAccessible::Name)),
                     FromQString(Node->text(QAccessible::Description))});
  }
  for (int i = 0; i < Node->childCount(); ++i) CollectAccessible(Node->child(i), Found);
}

}  // namespace

std::vector<AccessibleControl> AccessibleControls(TForm* Form) {
  std::vector<AccessibleControl> found;
  CollectAccessible(QAccessible::queryAccessibleInterface(WidgetOf(Form)), found);
  return found;
}

void ActivateWindow(TForm* Form) {
  Activate(WidgetOf(Form));
}

int AlertsAsked(TForm* Form) {
  return tk::Private(Form).alerts;
}

namespace {

qint64 ThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return qint64{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// How long the calling thread has waited, ready to run, for a core: the kernel's count in
// /proc/thread-self/schedstat (its second field), or 0 where there is none.
// The file is opened once for each thread and read again from its start at every tick: one
// system call, where opening it anew walks a path through /proc, which waits on the locks of a
// process that reads this thread's entries from outside (the router bench's sampler does).
qint64 ThreadQueuedNs() {
  static thread_local const int file = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  if (file < 0) return 0;
  char text[128];
  const ssize_t length = ::pread(file, text, sizeof text - 1, 0);
  if (length <= 0) return 0;
  text[length] = '\0';
  unsigned long long running = 0, queued = 0;
  return std::sscanf(text, "%llu %llu", &running, &queued) == 2 ? static_cast<qint64>(queued) : 0;
}

}  // namespace

namespace {
int64_t MonotonicNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}
}  // namespace

struct StallWatch::Impl {
  QTimer timer;
  QElapsedTimer sinceTick;
  qint64 longestNs = 0;
  qint64 cpuAtTick = ThreadCpuNs();
  qint64 longestCpuNs = 0;
  qint64 queuedAtTick = ThreadQueuedNs();
  // In the longest gap by the clock on the wall: the time queued for a core, and the work.
  qint64 longestQueuedNs = 0;
  qint64 longestGapCpuNs = 0;
  int64_t longestEndNs = MonotonicNs();
};

StallWatch::StallWatch() : d(std::make_unique<Impl>()) {
  d->timer.setTimerType(Qt::PreciseTimer);
  d->timer.setInterval(1);
  QObject::connect(&d->timer, &QTimer::timeout, [impl = d.get()] {
    const qint64 gap = impl->sinceTick.nsecsElapsed();
    const qint64 queued = ThreadQueuedNs();
    const qint64 cpu = ThreadCpuNs();
    if (gap > impl->longestNs) {
      impl->longestNs = gap;
      impl->longestEndNs = MonotonicNs();
      impl->longestQueuedNs = queued - impl->queuedAtTick;
      impl->longestGapCpuNs = cpu - impl->cpuAtTick;
    }
    impl->queuedAtTick = queued;
    impl->sinceTick.restart();
    impl->longestCpuNs = std::max(impl->longestCpuNs, cpu - impl->cpuAtTick);
    impl->cpuAtTick = cpu;
  });
  d->sinceTick.start();
  d->timer.start();
}

StallWatch::~StallWatch() = default;

double StallWatch::LongestMs() const {
  return std::max(d->longestNs, d->sinceTick.nsecsElapsed()) / 1e6;
}

int64_t StallWatch::LongestGapEndNs() const {
  return d->sinceTick.nsecsElapsed() > d->longestNs ? MonotonicNs() : d->longestEndNs;
}

double StallWatch::LongestGapQueuedMs() const {
  return d->longestQueuedNs / 1e6;
}

double StallWatch::LongestGapWorkMs() const {
  return d->longestGapCpuNs / 1e6;
}

double StallWatch::LongestWorkMs() const {
  return std::max(d->longestCpuNs, ThreadCpuNs() - d->cpuAtTick) / 1e6;
}

}  // namespace tk
