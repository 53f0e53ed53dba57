// TTimer: fires while it is enabled, in the guard, also inside a modal run, and may be changed or
// freed by its own handler.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "place.h"
#include "toolkit/extctrls.h"
#include "toolkit/forms.h"
#include "toolkit/testing/testing.h"

namespace {

// Handles events for a while, for checking that something does not happen.
void Idle(int Ms) {
  // The predicate never holds, so this always runs the full Ms.
  tk::ProcessEventsUntil([] { return false; }, Ms);
}

// The timer is owned by the form, ticks every 5 ms, and checks that it is the Sender.
// TakeErrorBoxes at setup discards boxes left by earlier tests.
class Timer : public testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm>(Application);
    timer = new TTimer(form.get());
    timer->SetInterval(5);
    timer->OnTimer = [this](TObject* Sender) {
      EXPECT_EQ(Sender, timer);
      ++fired;
    };
    tk::TakeErrorBoxes();
  }
  // Clears the hook that FiresInsideAModalRun installs, so it does not reach later tests.
  void TearDown() override { tk::SetModalHook(nullptr); }

  std::unique_ptr<TForm> form;
  TTimer* timer = nullptr;
  int fired = 0;
};

TEST_F(Timer, FiresAgainAndAgainUntilDisabled) {
  ASSERT_TRUE(tk::ProcessEventsUntil([&] { return fired >= 3; }));
  timer->SetEnabled(false);
  const int before = fired;
  Idle(50);
  EXPECT_EQ(fired, before);
  timer->SetEnabled(true);
  EXPECT_TRUE(tk::ProcessEventsUntil([&] { return fired > before; }));
}

TEST_F(Timer, IntervalZeroNeverFires) {
  // An interval of 0 stops firing. Setting 5 again resumes it without SetEnabled.
  timer->SetInterval(0);
  Idle(50);
  EXPECT_EQ(fired, 0);
  timer->SetInterval(5);
  EXPECT_TRUE(tk::ProcessEventsUntil([&] { return fired > 0; }));
}

TEST_F(Timer, NoHandlerRunsNothingAndOneAssignedLaterRuns) {
  timer->OnTimer = nullptr;
  Idle(30);
  timer->OnTimer = [this](TObject*) { ++fired; };
  EXPECT_TRUE(tk::ProcessEventsUntil([&] { return fired > 0; }));
}

TEST_F(Timer, AThrowingHandlerEndsInTheErrorBoxAndTheTimerGoesOn) {
  // Each firing throws and is caught into its own box. At least two boxes show that the timer
  // keeps running after a throw.
  timer->OnTimer = [this](TObject*) {
    ++fired;
    throw std::runtime_error("deadline passed");
  };
  ASSERT_TRUE(tk::ProcessEventsUntil([&] { return fired >= 2; }));
  const auto boxes = tk::TakeErrorBoxes();
  ASSERT_GE(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].message, "deadline passed");
}

TEST_F(Timer, AHandlerMayStopOrFreeItsTimer) {
  timer->OnTimer = [this](TObject*) {
    ++fired;
    timer->SetEnabled(false);
  };
  ASSERT_TRUE(tk::ProcessEventsUntil([&] { return fired == 1; }));
  Idle(30);
  EXPECT_EQ(fired, 1);

  timer->OnTimer = [this](TObject*) {
    ++fired;
    // Deleting the timer inside its handler also removes it from the form's components, so
    // ComponentCount ends at 0 and fired stays at 2.
    delete timer;
    timer = nullptr;
  };
  timer->SetEnabled(true);
  ASSERT_TRUE(tk::ProcessEventsUntil([&] { return timer == nullptr; }));
  Idle(30);
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(form->ComponentCount(), 0);
}

TEST_F(Timer, FiresInsideAModalRun) {
  TForm dialog(Application);
  timer->OnTimer = [&](TObject*) {
    // IsModal guards against closing the dialog before ShowModal has opened it. Close is what lets
    // ShowModal return.
    if (tk::IsModal(&dialog)) dialog.Close();
  };
  bool opened = false;
  tk::SetModalHook([&](TForm*) { opened = true; });
  dialog.ShowModal();  // ends only when the timer closes it
  EXPECT_TRUE(opened);
  EXPECT_FALSE(dialog.Visible());
}

}  // namespace
