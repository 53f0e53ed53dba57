/*
 * Runs toolkit handlers inside a catch-all, so that whatever they throw ends in an error box
 * instead of crossing Qt's event loop. The message comes from rethrowing the captured exception
 * and matching Exception, std::exception or anything else. The box is either the replaceable
 * function or a modal QMessageBox over the active window. The title and the function are
 * function-local statics, made on first use.
 */
#include "toolkit/guard.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "toolkit/sysutils.h"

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

void StandardBox(const std::string& title, const std::string& message) {
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(title),
                  QString::fromStdString(message), QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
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

void SetErrorBox(ErrorBoxFn Box) {
  CustomBox() = std::move(Box);
}

void SetErrorBoxTitle(const std::string& T) {
  Title() = T;
}

// A box that throws while showing is swallowed, so Guarded can stay noexcept.
void ShowException(const std::exception_ptr& Error) {
  std::string message = MessageOf(Error);
  try {
    if (CustomBox())
      CustomBox()(Title(), message);
    else
      StandardBox(Title(), message);
  } catch (...) {
    // Showing the box must not itself throw into the event loop.
  }
}

void Guarded(const std::function<void()>& Handler) noexcept {
  try {
    Handler();
  } catch (...) {
    ShowException(std::current_exception());
  }
}

}  // namespace tk
