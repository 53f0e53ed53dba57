#include "toolkit/tui/widgetset.h"

#include <langinfo.h>

#include <QCoreApplication>
#include <QTimer>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/net/event_loop.h"
#include "toolkit/net/signal_pipe.h"
#include "toolkit/tui/bar_widgets.h"
#include "toolkit/tui/caption_widgets.h"
#include "toolkit/tui/edit_widget.h"
#include "toolkit/tui/error_box.h"
#include "toolkit/tui/form_widget.h"
#include "toolkit/tui/memo_widget.h"
#include "toolkit/tui/page_widgets.h"
#include "toolkit/tui/screen.h"
#include "toolkit/tui/terminal.h"

namespace tk::tui {
namespace {

class TMenuItemPeer : public ws::MenuItemPeer {
 public:
  void SetCaption(const std::string&) override { Invalidate(); }
  void SetChecked(bool) override { Invalidate(); }
  void SetEnabled(bool) override { Invalidate(); }
  void Add(ws::MenuItemPeer*) override { Invalidate(); }
  void Remove(ws::MenuItemPeer*) override { Invalidate(); }
};

class TMainMenuPeer : public ws::MainMenuPeer {};

// The terminal's peer of each kind of object, for ws::WidgetSetOf.
struct TPeers {
  static auto Make(TForm* Form) { return std::make_unique<TFormWidget>(Form); }
  static auto Make(TMemo* Memo) { return std::make_unique<TMemoWidget>(Memo); }
  static auto Make(TEdit* Edit) { return std::make_unique<TEditWidget>(Edit); }
  static auto Make(TButton* Button) { return std::make_unique<TButtonWidget>(Button); }
  static auto Make(TCheckBox* Box) { return std::make_unique<TCheckBoxWidget>(Box); }
  static auto Make(TLabel* Label) { return std::make_unique<TLabelWidget>(Label); }
  static auto Make(TBevel* Bevel) { return std::make_unique<TBevelWidget>(Bevel); }
  static auto Make(TStatusBar* Bar) { return std::make_unique<TStatusBarWidget>(Bar); }
  static auto Make(TPageControl* Pages) { return std::make_unique<TPageControlWidget>(Pages); }
  static auto Make(TTabSheet* Sheet) { return std::make_unique<TTabSheetWidget>(Sheet); }
  static auto Make(TMenuItem*) { return std::make_unique<TMenuItemPeer>(); }
  static auto Make(TMainMenu*) { return std::make_unique<TMainMenuPeer>(); }
};

// Qt's warnings go to standard error, which is the terminal being drawn on: they wait until the
// terminal is back as it was, a bounded number of them.
std::vector<std::string>& HeldMessages() {
  static std::vector<std::string> held;
  return held;
}
// Qt may warn from its own threads (name lookups).
std::mutex gHeldLock;
QtMessageHandler gPreviousMessages = nullptr;

void HoldMessage(QtMsgType, const QMessageLogContext&, const QString& Message) {
  constexpr std::size_t kMostHeld = 100;
  std::lock_guard<std::mutex> lock(gHeldLock);
  if (HeldMessages().size() < kMostHeld) HeldMessages().push_back(Message.toStdString());
}

void ReleaseMessages() {
  qInstallMessageHandler(gPreviousMessages);
  std::lock_guard<std::mutex> lock(gHeldLock);
  for (const std::string& message : HeldMessages()) std::fprintf(stderr, "%s\n", message.c_str());
  HeldMessages().clear();
}

class TWidgetSet;
// The one widget set: the terminate handler and a leaving Esc must find the terminal.
TWidgetSet* gWidgetSet = nullptr;
std::terminate_handler gPreviousTerminate = nullptr;

class TWidgetSet final : public ws::WidgetSetOf<TPeers, net::QtLoopWidgetSet> {
 public:
  TWidgetSet(int& argc, char** argv, FILE* In, FILE* Out)
      : FApp(QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv)),
        FSignals({SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT}),
        FTerminal(In, Out),
        FInputWatch(FTerminal.InputFd(), [this] { OnInput(); }),
        FSignalWatch(FSignals.ReadFd(), [this] { OnSignals(); }),
        FIdle([this] { Idle(); }) {
    gWidgetSet = this;
    gPreviousMessages = qInstallMessageHandler(&HoldMessage);
    gPreviousTerminate = std::set_terminate(&OnTerminate);
    // A program that ends with exit() frees no widget set: the terminal is put back all the same.
    static const bool registered = std::atexit(&OnExit) == 0;
    (void)registered;
    TScreen& screen = Screen();
    screen.OnSuspend = [this] { FTerminal.Suspend(); };
    screen.OnRepaint = [this] { FTerminal.Repaint(); };
    screen.OnResize = [this] { FTerminal.Resize(); };
    screen.OnBell = [this] { FTerminal.Bell(); };
    // The loop is idle between the reads of a peer that floods; while it is not, the screen
    // still follows a few times a second.
    FBusyDraw.setSingleShot(true);
    FBusyDraw.setInterval(kBusyDrawMs);
    QObject::connect(&FBusyDraw, &QTimer::timeout, [this] { Draw(); });
    screen.OnDirty = [this] {
      if (!FBusyDraw.isActive()) FBusyDraw.start();
    };
    // A lone Esc is Esc once no key came to take it as Alt.
    FEscapeWait.setSingleShot(true);
    QObject::connect(&FEscapeWait, &QTimer::timeout, [this] {
      if (auto escape = FTerminal.ExpireEscape()) FPending.push_back(*escape);
      WaitForEscape();
      Dispatch();
    });
    screen.Invalidate();
  }

  ~TWidgetSet() override {
    TScreen& screen = Screen();
    screen.OnSuspend = screen.OnRepaint = screen.OnResize = screen.OnBell = screen.OnDirty =
        nullptr;
    std::set_terminate(gPreviousTerminate);
    gWidgetSet = nullptr;
    FTerminal.Restore();
    ReleaseMessages();
  }

  TFace Face() const override { return TFace::Terminal; }

  void ShowErrorBox(const std::string& Title, const std::string& Message) override {
    TErrorBox box(Title, Message);
    box.Run();
  }

  void Draw() {
    TScreen& screen = Screen();
    screen.SyncActive();
    if (TForm* main = Application ? Application->MainForm() : nullptr)
      FTerminal.SetTitle(main->Caption());
    if (!screen.Dirty()) return;
    screen.Draw(FTerminal.Window());
    FTerminal.Update();
  }

 private:
  static void OnExit() {
    if (gWidgetSet) gWidgetSet->FTerminal.Restore(), ReleaseMessages();
  }

  static void OnTerminate() {
    if (gWidgetSet) gWidgetSet->FTerminal.Restore(), ReleaseMessages();
    if (gPreviousTerminate) gPreviousTerminate();
    std::abort();
  }

  void Idle() { Draw(); }

  void OnInput() {
    bool ended = false;
    for (const TInput& in : FTerminal.Read(ended)) FPending.push_back(in);
    // The terminal went away (its window closed): as a hang-up.
    if (ended && ++FEmptyReads >= 3) {
      FInputWatch.SetEnabled(false);
      Screen().CloseAll();
      return;
    }
    if (!ended) FEmptyReads = 0;
    WaitForEscape();
    Dispatch();
  }

  void WaitForEscape() {
    if (const std::optional<long> left = FTerminal.EscapeWaitLeft())
      FEscapeWait.start(static_cast<int>(*left) + 1);
    else
      FEscapeWait.stop();
  }

  // Input waits in one queue: a key that opens a modal dialog returns only when the dialog
  // closes, and the keys that came meanwhile were handled inside, in their order.
  void Dispatch() {
    while (!FPending.empty()) {
      const TInput in = FPending.front();
      FPending.pop_front();
      Screen().Input(in);
    }
  }

  void OnSignals() {
    for (const int signal : FSignals.Take()) {
      switch (signal) {
        case SIGINT:
        case SIGTERM:
        case SIGHUP:
          Screen().CloseAll();
          break;
        case SIGWINCH:
          FTerminal.Resize();
          Screen().Invalidate();
          break;
        case SIGTSTP:
          FTerminal.Suspend();
          Screen().Invalidate();
          break;
        case SIGCONT:
          FTerminal.Continue();
          Screen().Invalidate();
          break;
        default:
          break;
      }
    }
  }

  std::unique_ptr<QCoreApplication> FApp;
  net::TSignalPipe FSignals;
  TTerminal FTerminal;
  net::FdWatch FInputWatch;
  net::FdWatch FSignalWatch;
  net::IdleStep FIdle;
  std::deque<TInput> FPending;
  int FEmptyReads = 0;
  static constexpr int kBusyDrawMs = 50;
  QTimer FBusyDraw;
  QTimer FEscapeWait;
};

}  // namespace

std::unique_ptr<ws::WidgetSet> MakeWidgetSetOn(int& argc, char** argv, FILE* In, FILE* Out) {
  std::setlocale(LC_ALL, "");
  // Text is UTF-8 throughout; a session without a locale (LANG unset) still gets its widths.
  if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
  return std::make_unique<TWidgetSet>(argc, argv, In, Out);
}

std::unique_ptr<ws::WidgetSet> MakeWidgetSet(int& argc, char** argv) {
  return MakeWidgetSetOn(argc, argv, stdin, stdout);
}

void DrawNow() {
  if (gWidgetSet) gWidgetSet->Draw();
}

}  // namespace tk::tui
