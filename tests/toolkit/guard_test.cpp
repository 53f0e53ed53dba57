// A handler that throws: the error box shows the application's title and the message, what the
// handler did stays done, and the event loop goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/sysutils.h"
#include "place.h"
#include "toolkit/forms.h"
#include "toolkit/guard.h"
#include "toolkit/menus.h"
#include "toolkit/stdctrls.h"
#include "toolkit/testing/testing.h"

namespace {

// Each test gets a shown form with one button and a known application title. TearDown clears the
// modal hook so that a hook set by one test never runs in the next.
class Guard : public testing::Test {
 protected:
  void SetUp() override {
    Application->SetTitle("Guard Title");
    form = std::make_unique<TForm>(Application);
    button = Place<TButton>(form.get(), form.get(), 10, 10, 75, 25);
    button->SetCaption("&Go");
    form->Show();
    // Drops any boxes recorded before this test starts, so the counts checked below belong to this
    // test alone.
    tk::TakeErrorBoxes();
  }
  void TearDown() override { tk::SetModalHook(nullptr); }

  std::unique_ptr<TForm> form;
  TButton* button = nullptr;
};

// One case: a callable that throws, and the message its box must show.
struct Thrown {
  std::function<void()> raise;
  std::string message;
};

// Toolkit exceptions, standard ones and a thrown int each end in exactly one box, titled with the
// application's title. The int carries no message, so its box shows a fixed text.
TEST_F(Guard, EveryKindOfExceptionEndsInTheErrorBox) {
  const Thrown cases[] = {
      {[] { throw EConvertError("'12a' is not a valid integer value"); },
       "'12a' is not a valid integer value"},
      {[] { ThrowListIndexError(0); }, "List index out of bounds (0)"},
      {[] { throw ESocketError("Address already in use"); }, "Address already in use"},
      {[] { throw std::runtime_error("plain"); }, "plain"},
      {[] { throw 42; }, "An unknown error occurred."},
  };
  for (const auto& c : cases) {
    // The handler captures c by reference. Click runs it within the same iteration, so it always
    // sees the current case.
    button->OnClick = [&](TObject*) { c.raise(); };
    tk::Click(button);
    const auto boxes = tk::TakeErrorBoxes();
    ASSERT_EQ(boxes.size(), 1u) << c.message;
    EXPECT_EQ(boxes[0].title, "Guard Title");
    EXPECT_EQ(boxes[0].message, c.message);
  }
}

// The step taken before the throw is kept, and each click runs and gets its own box. Two clicks
// give 2 steps and 2 boxes, so the guard does not block later clicks.
TEST_F(Guard, WhatTheHandlerDidBeforeTheThrowStaysDone) {
  int steps = 0;
  button->OnClick = [&](TObject*) {
    ++steps;
    throw Exception("stop");
    ++steps;
  };
  tk::Click(button);
  tk::Click(button);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(tk::TakeErrorBoxes().size(), 2u);
}

// The title is read when the box is raised, not when the form was built.
TEST_F(Guard, TitleFollowsTheApplication) {
  Application->SetTitle("Renamed");
  button->OnClick = [](TObject*) { throw Exception("x"); };
  tk::Click(button);
  const auto boxes = tk::TakeErrorBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Renamed");
}

// Each of the two throwing clicks inside the modal run gets a box. The run still ends through the
// done button and returns mrCancel, as any Close does.
TEST_F(Guard, ModalRunGoesOnAfterAThrow) {
  auto dialog = std::make_unique<TForm>(Application);
  auto* failing = Place<TButton>(dialog.get(), dialog.get(), 8, 8, 75, 25);
  auto* done = Place<TButton>(dialog.get(), dialog.get(), 8, 40, 75, 25);
  failing->OnClick = [](TObject*) { throw EConvertError("bad port"); };
  done->OnClick = [&](TObject*) { dialog->Close(); };
  tk::SetModalHook([&](TForm*) {
    tk::Click(failing);
    tk::Click(failing);
    tk::Click(done);
  });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_EQ(tk::TakeErrorBoxes().size(), 2u);
  EXPECT_FALSE(dialog->Visible());
}

// Menu and key handlers are guarded as click handlers are, and their boxes come in the order of
// the throws. The throwing OnKeyDown still lets the typed character reach the edit.
TEST_F(Guard, ThrowingMenuAndKeyHandlersAreGuarded) {
  auto* menu = new TMainMenu(form.get());
  auto* item = new TMenuItem(form.get());
  item->SetCaption("&About");
  menu->Items()->Add(item);
  form->SetMenu(menu);
  item->OnClick = [](TObject*) { throw Exception("menu"); };
  auto* edit = Place<TEdit>(form.get(), form.get(), 10, 50, 100, 21);
  edit->OnKeyDown = [](TObject*, TKey&, TShiftState) { throw Exception("key"); };

  tk::ChooseMenuItem(item);
  tk::TypeText(edit, "a");
  const auto boxes = tk::TakeErrorBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].message, "menu");
  EXPECT_EQ(boxes[1].message, "key");
  EXPECT_EQ(edit->Text(), "a") << "the key still reaches the edit";
}

}  // namespace

namespace {

// A box runs a nested event loop, in which further handlers may throw: they never open a second
// box over it, but follow in one box of their own once it is closed.
TEST_F(Guard, OneErrorBoxAtATime) {
  std::vector<std::string> shown;
  int open = 0, most = 0;
  // The recording box counts how many boxes are open at once. SetErrorBox hands back the previous
  // function, which is put back at the end.
  tk::ErrorBoxFn recording = tk::SetErrorBox([&](const std::string&, const std::string& Message) {
    ++open;
    most = std::max(most, open);
    shown.push_back(Message);
    // What the user's box would meet while it is open: more errors.
    if (shown.size() == 1)
      for (int i = 0; i < 8; ++i)
        tk::Guarded([i] { throw std::runtime_error("later " + std::to_string(i)); });
    --open;
  });
  // Only the first box throws eight more errors from inside itself. These are held while it is
  // open and then shown together in one box after it.
  tk::Guarded([] { throw std::runtime_error("first"); });
  tk::SetErrorBox(std::move(recording));
  EXPECT_EQ(most, 1);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "first");
  // That box holds the newest five messages and a count of the rest: of 8 thrown, 5 are shown and
  // 3 are summed up as earlier errors.
  EXPECT_EQ(shown[1], "3 earlier errors, and then:\nlater 3\nlater 4\nlater 5\nlater 6\nlater 7");
}

}  // namespace
