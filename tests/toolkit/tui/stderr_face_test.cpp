// The terminal face owns its screen: what anything writes to standard error while the screen is
// up (a library, another thread) never reaches the terminal then, and comes out once the
// terminal is back as it was. Standard error is the face's own terminal here, as in a shell.
// Also the terminals that cannot show the face.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/sysutils.h"
#include "pty_screen.h"
#include "toolkit/forms.h"
#include "toolkit/tui/widgetset.h"

namespace {

using namespace tuitest;

TEST(TerminalFace, StandardErrorWaitsUntilTheTerminalIsRestored) {
  TForm* form = nullptr;
  Application->CreateForm(form);
  form->SetCaption("Held");
  form->Show();
  Settle();
  ForgetWritten();
  // As a library does: through stdio, straight to the descriptor, and from a thread of its own.
  std::fputs("sendto: Network is unreachable\n", stderr);
  const std::string raw = "a write of its own\n";
  ASSERT_EQ(write(STDERR_FILENO, raw.data(), raw.size()), static_cast<ssize_t>(raw.size()));
  std::thread([] { std::fputs("from another thread\n", stderr); }).join();
  Type("x");  // the face goes on drawing meanwhile
  const std::string whileUp = Written();
  EXPECT_EQ(whileUp.find("Network is unreachable"), std::string::npos);
  EXPECT_EQ(whileUp.find("a write of its own"), std::string::npos);
  EXPECT_EQ(whileUp.find("another thread"), std::string::npos);
  EXPECT_EQ(FindRow("unreachable"), -1) << Screenshot();

  Application->Finalize();
  const std::string after = Written();
  // Once the terminal has its own screen back (xterm's rmcup), in the order written.
  const std::size_t restored = after.rfind("\033[?1049l");
  ASSERT_NE(restored, std::string::npos);
  const std::size_t first = after.find("sendto: Network is unreachable");
  const std::size_t second = after.find("a write of its own");
  const std::size_t third = after.find("from another thread");
  ASSERT_NE(first, std::string::npos);
  EXPECT_GT(first, restored);
  EXPECT_GT(second, first);
  EXPECT_GT(third, second);
  // Standard error is the terminal itself again.
  ForgetWritten();
  std::fputs("after the face\n", stderr);
  EXPECT_NE(Written().find("after the face"), std::string::npos);
}

TEST(TerminalFace, ATerminalThatCannotPlaceItsCursorIsNamedWithAWayOn) {
  // Each kind is tried on the same terminal anew, once the face that the test began with has
  // left it.
  Application->Finalize();
  for (const char* term : {"dumb", "no-such-terminal-kind"}) {
    setenv("TERM", term, 1);
    int argc = 1;
    char name[] = "tui_stderr_test";
    char* argv[] = {name, nullptr};
    FILE* in = fdopen(dup(tuitest::SlaveFd()), "r");
    FILE* out = fdopen(dup(tuitest::SlaveFd()), "w");
    try {
      auto face = tk::tui::MakeWidgetSetOn(argc, argv, in, out);
      ADD_FAILURE() << "TERM=" << term << " was taken";
    } catch (const Exception& e) {
      const std::string said = e.Message();
      EXPECT_NE(said.find(std::string("\"") + term + "\""), std::string::npos) << said;
      EXPECT_NE(said.find("TERM=xterm-256color"), std::string::npos) << said;
      EXPECT_NE(said.find("window"), std::string::npos) << said;
    }
    std::fclose(in);
    std::fclose(out);
  }
  setenv("TERM", "xterm-256color", 1);
}

}  // namespace
