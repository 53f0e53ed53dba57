// ShowModal: a nested loop that ends however the form is closed, always with mrCancel, and in
// which the outer world's events go on being delivered.
#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

#include "place.h"
#include "toolkit/forms.h"
#include "toolkit/stdctrls.h"
#include "toolkit/testing/testing.h"

namespace {

// Each test gets a dialog-style form with a Done button whose OnClick closes the form. TearDown
// clears the modal hook so it cannot fire in a later test.
class Modal : public testing::Test {
 protected:
  void SetUp() override {
    dialog = std::make_unique<TForm>(Application);
    dialog->SetBorderStyle(bsDialog);
    closeButton = Place<TButton>(dialog.get(), dialog.get(), 8, 8, 75, 25);
    closeButton->SetCaption("&Done");
    closeButton->OnClick = [this](TObject*) { dialog->Close(); };
  }
  void TearDown() override { tk::SetModalHook(nullptr); }

  std::unique_ptr<TForm> dialog;
  TButton* closeButton = nullptr;
};

TEST_F(Modal, EndsHoweverTheFormIsClosed) {
  // Five ways of closing, each in a modal run of its own: a click, the title bar's close box, a
  // direct Close, Return on the focused button, and Alt with the button's access letter.
  const std::function<void(TForm*)> closers[] = {
      [this](TForm*) { tk::Click(closeButton); },
      [](TForm* f) { tk::CloseFromTitleBar(f); },
      [](TForm* f) { f->Close(); },
      [this](TForm*) {
        tk::SetFocus(closeButton);
        tk::KeyDown(closeButton, VK_RETURN);
      },
      [this](TForm*) { tk::KeyDown(dialog.get(), 'D', ssAlt); },
  };
  for (size_t i = 0; i < std::size(closers); ++i) {
    bool wasModal = false;
    // The hook runs after the modal run has started. It records whether the form is modal and
    // shown before closing it, so the test can tell the close happened inside the run.
    tk::SetModalHook([&](TForm* f) {
      EXPECT_EQ(f, dialog.get());
      wasModal = tk::IsModal(f) && f->Visible();
      closers[i](f);
    });
    EXPECT_EQ(dialog->ShowModal(), mrCancel) << i;
    EXPECT_TRUE(wasModal) << i;
    EXPECT_FALSE(dialog->Visible()) << i;
    EXPECT_FALSE(tk::IsModal(dialog.get())) << i;
  }
}

// In a modal run, Esc closes the form even with a button focused. The Close after the check only
// keeps the run from hanging if Esc fails.
TEST_F(Modal, EscapeEndsTheRunAsTheCloseBoxDoes) {
  int escapes = 0;
  tk::SetModalHook([&](TForm* f) {
    tk::SetFocus(closeButton);
    tk::KeyDown(f, VK_ESCAPE);
    ++escapes;
    EXPECT_FALSE(f->Visible());
    if (f->Visible()) f->Close();
  });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_EQ(escapes, 1);
  // Shown without a modal run, the form keeps Esc for its controls.
  tk::SetModalHook(nullptr);
  dialog->Show();
  tk::ProcessEvents();
  tk::KeyDown(dialog.get(), VK_ESCAPE);
  EXPECT_TRUE(dialog->Visible());
  dialog->Hide();
}

// Timers owned by context fire inside the modal run: the memo line arrives after 1 ms and the
// dialog closes after 5 ms. So the line is there once ShowModal returns.
TEST_F(Modal, OuterEventsAreDeliveredDuringTheRun) {
  auto outer = std::make_unique<TForm>(Application);
  auto* memo = Place<TMemo>(outer.get(), outer.get(), 0, 0, 200, 100);
  outer->Show();
  QObject context;
  tk::SetModalHook([&](TForm*) {
    // Something outside the dialog happens while it is open, and later closes it.
    QTimer::singleShot(1, &context, [&] { memo->Lines()->Add("arrived behind the dialog"); });
    QTimer::singleShot(5, &context, [&] { dialog->Close(); });
  });
  dialog->ShowModal();
  ASSERT_EQ(memo->Lines()->Count(), 1);
  EXPECT_EQ(memo->Lines()->Strings(0), "arrived behind the dialog");
}

// The hook runs for both forms. The outer run starts the inner one and regains control only after
// the inner one closes, while the outer form is still modal.
TEST_F(Modal, RunsNestInsideEachOther) {
  auto inner = std::make_unique<TForm>(Application);
  std::vector<std::string> order;
  tk::SetModalHook([&](TForm* f) {
    if (f == dialog.get()) {
      order.push_back("outer open");
      inner->ShowModal();
      order.push_back("inner ended");
      EXPECT_TRUE(tk::IsModal(dialog.get()));
      dialog->Close();
    } else {
      order.push_back("inner open");
      tk::CloseFromTitleBar(f);
    }
  });
  dialog->ShowModal();
  EXPECT_EQ(order, (std::vector<std::string>{"outer open", "inner open", "inner ended"}));
}

// A finished run leaves the form able to start another, and the hook runs once per run.
TEST_F(Modal, CanBeShownAgainAfterItsRun) {
  int runs = 0;
  tk::SetModalHook([&](TForm* f) {
    ++runs;
    tk::CloseFromTitleBar(f);
  });
  dialog->ShowModal();
  dialog->ShowModal();
  EXPECT_EQ(runs, 2);
}

}  // namespace
