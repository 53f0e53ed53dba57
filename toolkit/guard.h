// The one guard around every handler that the toolkit calls, and the error box it shows.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace tk {

// Shows the standard error box: the application's title, the message and one OK button.
using ErrorBoxFn = std::function<void(const std::string& Title, const std::string& Message)>;

// Replaces how the error box is shown, as the tests do to record it; an empty function restores
// the standard box.
// Returns the one it replaced. While a box is open, further errors wait and then follow in one
// box of their own: never is more than one box open.
ErrorBoxFn SetErrorBox(ErrorBoxFn Box);

// The title that the error box carries; TApplication keeps it in step with its Title.
void SetErrorBoxTitle(const std::string& Title);

// Shows the error box for an exception that escaped a handler.
void ShowException(const std::exception_ptr& Error);

// Runs a handler; whatever it throws is shown in the error box and goes no further, so no
// exception crosses the event loop. What the handler did before the throw stays done.
void Guarded(const std::function<void()>& Handler) noexcept;

}  // namespace tk
