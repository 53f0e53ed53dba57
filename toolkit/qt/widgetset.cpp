// The desktop face: Qt Widgets on a QApplication.
#include <QApplication>
#include <QMessageBox>
#include <csignal>
#include <cstdlib>

#include "toolkit/forms.h"
#include "toolkit/net/event_loop.h"
#include "toolkit/net/signal_pipe.h"
#include "toolkit/qt/face.h"
#include "toolkit/qt/graphics.h"
#include "toolkit/qt/peers.h"
#include "toolkit/qt/textcodec.h"

namespace tk::qt {
namespace {

// Every window closes as its close box would, from the top: a modal run ends before the main
// form closes, and the main form's close ends the program the normal way.
void CloseEveryWindow() {
  // Bounded: a window that stays would otherwise be closed for ever.
  for (int i = 0; i < 64; ++i) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) break;
    modal->close();
  }
  if (TForm* main = Application->MainForm()) main->Close();
}

class WidgetSet;
WidgetSet* gWidgetSet = nullptr;

class WidgetSet final : public ws::WidgetSetOf<Peers, net::QtLoopWidgetSet> {
 public:
  WidgetSet(int& argc, char** argv)
      : FApp(argc, argv),
        FSignals({SIGINT, SIGTERM, SIGHUP}),
        FSignalWatch(FSignals.ReadFd(), [this] { OnSignals(); }) {
    // Only the main form's close ends the program, not the last window that closes.
    QApplication::setQuitOnLastWindowClosed(false);
    // The menu bar, its menus and the error box take the default font, as on the platform.
    QApplication::setFont(ToQFont(TFont()));
    gWidgetSet = this;
  }

  ~WidgetSet() override { gWidgetSet = nullptr; }

  TFace Face() const override { return TFace::Desktop; }

  std::unique_ptr<ws::Loop> CreateLoop(bool Modal) override {
    // As late as can be, so that the hook runs before what Qt set up for its own end goes.
    if (!Modal) {
      static const bool registered = std::atexit(&OnExit) == 0;
      (void)registered;
    }
    return net::QtLoopWidgetSet::CreateLoop(Modal);
  }

  void ShowErrorBox(const std::string& Title, const std::string& Message) override {
    QMessageBox box(QMessageBox::Critical, ToWindowTitle(Title), ToVisibleText(Message),
                    QMessageBox::Ok, QApplication::activeWindow());
    // A message may quote what came from outside: it is text, never markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }

 private:
  // A signal that ends a program (the session's end, Ctrl+C in the terminal that started it, a
  // hang-up) ends it as closing the window does: the peers get the clean close, the router's
  // forwarding goes, and the secrets are wiped as the program returns.
  void OnSignals() {
    for (const int signal : FSignals.Take()) {
      if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP) CloseEveryWindow();
    }
  }

  // Qt ends the program itself with exit() where the platform goes (the X server, at the end of
  // the session): the main form is freed here as the end of the main loop frees it, so that the
  // peers get the clean close as far as the sockets still take it and the router's forwarding
  // goes. The QApplication and the other forms stay: the process is ending.
  static void OnExit() {
    if (!gWidgetSet) return;
    if (TForm* main = Application->MainForm()) delete main;
  }

  QApplication FApp;
  net::TSignalPipe FSignals;
  net::FdWatch FSignalWatch;
};

}  // namespace

std::unique_ptr<ws::WidgetSet> MakeWidgetSet(int& argc, char** argv) {
  return std::make_unique<WidgetSet>(argc, argv);
}

}  // namespace tk::qt
