// The event loop that both faces run, on a bare QCoreApplication as the terminal face has it:
// descriptor watches and the idle step work in main and modal runs, and a handler's exception
// goes to the error box, not through the loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/guard.h"
#include "toolkit/net/event_loop.h"

namespace {

// A pipe that the test writes into, as a terminal's keys or a signal handler would.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(FFds), 0); }
  ~Pipe() {
    close(FFds[0]);
    close(FFds[1]);
  }
  int ReadEnd() const { return FFds[0]; }
  void Write(char C) const { EXPECT_EQ(write(FFds[1], &C, 1), 1); }
  char Read() const {
    char c = 0;
    EXPECT_EQ(read(FFds[0], &c, 1), 1);
    return c;
  }

 private:
  int FFds[2] = {-1, -1};
};

// Runs Loop until it quits; false if the bound (only for a test gone wrong) came first.
bool RunBounded(tk::ws::Loop& Loop) {
  bool bounded = false;
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, [&] {
    bounded = true;
    Loop.Quit();
  });
  bound.start(5000);
  Loop.Run();
  return !bounded;
}

class EventLoop : public testing::TestWithParam<bool> {};

TEST_P(EventLoop, AWatchedDescriptorIsReadInTheRun) {
  const auto loop = tk::net::CreateQtLoop(GetParam());
  Pipe pipe;
  std::string read;
  tk::net::FdWatch watch(pipe.ReadEnd(), [&] {
    read += pipe.Read();
    if (read.size() == 2) loop->Quit();
  });
  pipe.Write('a');
  pipe.Write('b');
  ASSERT_TRUE(RunBounded(*loop));
  EXPECT_EQ(read, "ab");
}

TEST_P(EventLoop, TheIdleStepRunsBeforeTheLoopSleeps) {
  const auto loop = tk::net::CreateQtLoop(GetParam());
  int steps = 0;
  tk::net::IdleStep idle([&] {
    ++steps;
    loop->Quit();
  });
  ASSERT_TRUE(RunBounded(*loop));
  EXPECT_GE(steps, 1);
}

TEST_P(EventLoop, AQuitBeforeTheRunEndsItAtOnce) {
  const auto loop = tk::net::CreateQtLoop(GetParam());
  loop->Quit();
  EXPECT_TRUE(RunBounded(*loop));
}

INSTANTIATE_TEST_SUITE_P(MainAndModal, EventLoop, testing::Bool());

TEST(EventLoopGuard, AHandlersErrorGoesToTheBoxAndTheLoopGoesOn) {
  std::vector<std::string> boxes;
  const tk::ErrorBoxFn before =
      tk::SetErrorBox([&](const std::string&, const std::string& M) { boxes.push_back(M); });
  const auto loop = tk::net::CreateQtLoop(false);
  Pipe pipe;
  tk::net::FdWatch watch(pipe.ReadEnd(), [&] {
    if (pipe.Read() == 'x') throw std::runtime_error("bad key");
    loop->Quit();
  });
  pipe.Write('x');
  pipe.Write('q');
  ASSERT_TRUE(RunBounded(*loop));
  EXPECT_EQ(boxes, (std::vector<std::string>{"bad key"}));
  tk::SetErrorBox(before);
}

TEST(EventLoopWatch, ADisabledWatchWaitsUntilEnabledAgain) {
  const auto loop = tk::net::CreateQtLoop(false);
  Pipe pipe;
  int calls = 0;
  tk::net::FdWatch watch(pipe.ReadEnd(), [&] {
    ++calls;
    pipe.Read();
    loop->Quit();
  });
  watch.SetEnabled(false);
  pipe.Write('a');
  // The idle step comes once the loop has nothing else to do: the watch has not fired by then.
  int idleCalls = 0;
  tk::net::IdleStep idle([&] {
    if (++idleCalls == 1) {
      EXPECT_EQ(calls, 0);
      watch.SetEnabled(true);
    }
  });
  ASSERT_TRUE(RunBounded(*loop));
  EXPECT_EQ(calls, 1);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
