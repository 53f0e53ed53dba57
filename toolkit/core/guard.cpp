#include "toolkit/guard.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "base/sysutils.h"
#include "toolkit/core/widgetset.h"

namespace tk {
namespace {

ErrorBoxFn& CustomBox() {
  static ErrorBoxFn box;
  return box;
}

std::string& Title() {
  static std::string title = "Nuvak";
  return title;
}

// The box of the face in use; without one (before Initialize, after Finalize) the error still
// must not pass unseen.
void StandardBox(const std::string& title, const std::string& message) {
  if (ws::WidgetSet* widgetSet = ws::Current()) {
    widgetSet->ShowErrorBox(title, message);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
}

std::string MessageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "An unknown error occurred.";
  }
}

}  // namespace

ErrorBoxFn SetErrorBox(ErrorBoxFn Box) {
  return std::exchange(CustomBox(), std::move(Box));
}

void SetErrorBoxTitle(const std::string& T) {
  Title() = T;
}

namespace {

// Errors that came while a box was open; they follow in one box of their own when it closes.
std::vector<std::string>& Waiting() {
  static std::vector<std::string> waiting;
  return waiting;
}
bool& BoxOpen() {
  static bool open = false;
  return open;
}

void ShowBox(const std::string& message) {
  try {
    if (CustomBox())
      CustomBox()(Title(), message);
    else
      StandardBox(Title(), message);
  } catch (...) {
    // Showing the box must not itself throw into the event loop.
  }
}

// The errors that waited, the newest few of them.
std::string WaitingMessage(std::vector<std::string>& Messages) {
  constexpr std::size_t Shown = 5;
  std::string text;
  const std::size_t skipped = Messages.size() > Shown ? Messages.size() - Shown : 0;
  if (skipped > 0) text = std::to_string(skipped) + " earlier errors, and then:\n";
  for (std::size_t i = skipped; i < Messages.size(); ++i) text += Messages[i] + "\n";
  text.pop_back();
  Messages.clear();
  return text;
}

}  // namespace

// One box at a time: a box runs a nested event loop, in which further errors may come; a pile
// of boxes would bury the window.
void ShowException(const std::exception_ptr& Error) {
  std::string message = MessageOf(Error);
  if (BoxOpen()) {
    Waiting().push_back(std::move(message));
    return;
  }
  BoxOpen() = true;
  ShowBox(message);
  while (!Waiting().empty()) ShowBox(WaitingMessage(Waiting()));
  BoxOpen() = false;
}

void Guarded(const std::function<void()>& Handler) noexcept {
  try {
    Handler();
  } catch (...) {
    ShowException(std::current_exception());
  }
}

}  // namespace tk
