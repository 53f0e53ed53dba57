// Qt's event loop as both faces run it: a loop for TApplication::Run and for modal runs, and the
// watchers a backend adds to it (a descriptor that becomes readable, a step before the loop
// sleeps). Qt Core only, so that the terminal face needs no QApplication; inside the toolkit only.
#pragma once

#include <functional>
#include <memory>

#include "toolkit/core/widgetset.h"

namespace tk::net {

// One run of a QEventLoop. A modal run takes no input for other windows on the desktop
// (QEventLoop::DialogExec), and otherwise delivers every event.
std::unique_ptr<ws::Loop> CreateQtLoop(bool Modal);

// What both faces' widget sets do the same on Qt: every run of the loop is a QEventLoop's.
class QtLoopWidgetSet : public ws::WidgetSet {
 public:
  std::unique_ptr<ws::Loop> CreateLoop(bool Modal) override { return CreateQtLoop(Modal); }
};

// Calls OnReadable from the event loop, in every run (modal ones too), whenever Fd has data
// (stdin, a signal pipe), for as long as the watch lives. The handler runs in tk::Guarded.
class FdWatch {
 public:
  FdWatch(int Fd, std::function<void()> OnReadable);
  ~FdWatch();
  FdWatch(const FdWatch&) = delete;
  FdWatch& operator=(const FdWatch&) = delete;
  // Stops and restarts the watch, for a handler that reads elsewhere for a while.
  void SetEnabled(bool Value);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// Calls Step each time the event loop has handled what was waiting and is about to sleep, in
// every run (modal ones too), for as long as it lives: where a terminal redraws once for many
// changes. Step must not block; it runs in tk::Guarded.
class IdleStep {
 public:
  explicit IdleStep(std::function<void()> Step);
  ~IdleStep();
  IdleStep(const IdleStep&) = delete;
  IdleStep& operator=(const IdleStep&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace tk::net
