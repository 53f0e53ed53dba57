// A chat window for the setup dialog to write into, with values already in its sockets and in
// the shared globals, so that every write (and every write that must not happen) shows.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "chat/main.h"
#include "dialog_frame.h"
#include "dialogs/setup.h"
#include "toolkit/testing/testing.h"

inline constexpr TKey kTabKey = 9;

// What the dialog may write, read back in one piece.
struct Written {
  std::string host;
  int32_t clientPort;
  int32_t serverPort;
  std::string password;
  std::string nick;
  bool operator==(const Written&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Written& w) {
  return os << "{host '" << w.host << "', client port " << w.clientPort << ", server port "
            << w.serverPort << ", password '" << w.password << "', nick '" << w.nick << "'}";
}

class SetupDialog : public testing::Test {
 public:
  // None of these is a value that the dialog starts with.
  static inline const Written kBefore{"before.example", 7, 8, "old password", "old nick"};

  void SetUp() override {
    ChatForm = new TChatForm(Application);
    Reset();
  }

  // Puts the values of kBefore back, and the dialogs' memory of the run as at start, for a
  // table that runs one dialog per row.
  static void Reset() {
    ChatForm->SetupEntries = TSetupEntries{};
    ResetValues();
  }
  // Puts the values of kBefore back, and only those.
  static void ResetValues() {
    ChatForm->ClientSocket->SetHost(kBefore.host);
    ChatForm->ClientSocket->SetPort(kBefore.clientPort);
    ChatForm->ServerSocket->SetPort(kBefore.serverPort);
    ChatPassword = kBefore.password;
    ChatNick = kBefore.nick;
    tk::TakeErrorBoxes();
  }

  void TearDown() override {
    tk::SetModalHook(nullptr);
    delete ChatForm;
    ChatForm = nullptr;
    ChatPassword.clear();
    ChatNick.clear();
    EXPECT_TRUE(tk::TakeErrorBoxes().empty()) << "an error box nobody expected";
  }

  static Written Now() {
    return {ChatForm->ClientSocket->Host(), ChatForm->ClientSocket->Port(),
            ChatForm->ServerSocket->Port(), ChatPassword, ChatNick};
  }

  // Shows the dialog modally and runs Act inside the run. A dialog that Act leaves open is
  // closed from the title bar (which writes nothing), so that a fault fails instead of hanging.
  // Returns whether the dialog was still open after Act.
  static bool Run(Tsetupform& Dialog, const std::function<void(Tsetupform&)>& Act) {
    bool leftOpen = false;
    tk::SetModalHook([&](TForm* f) {
      EXPECT_EQ(f, &Dialog);
      Act(Dialog);
      leftOpen = Dialog.Visible();
      if (leftOpen) tk::CloseFromTitleBar(&Dialog);
    });
    Dialog.ShowModal();
    tk::SetModalHook(nullptr);
    EXPECT_FALSE(Dialog.Visible());
    return leftOpen;
  }

  // A fresh dialog as the chat window makes one, with the tab that does not apply hidden and
  // the focus in its first empty edit.
  static std::unique_ptr<Tsetupform> NewDialog(bool ServerTab) {
    auto dialog = std::make_unique<Tsetupform>(Application);
    (ServerTab ? dialog->client : dialog->server)->SetTabVisible(false);
    dialog->FocusFirstEmpty();
    return dialog;
  }

  // Gives both tabs the nick and the password that their buttons require.
  static void FillRequired(Tsetupform& Dialog, const std::string& Nick = "me",
                           const std::string& Password = "pw") {
    for (TEdit* e : {Dialog.nick, Dialog.snick}) e->SetText(Nick);
    for (TEdit* e : {Dialog.passwd, Dialog.spasswd}) e->SetText(Password);
  }

  // Replaces an edit's text the way the user does: clear it, then type.
  static void Retype(TEdit* Edit, const std::string& Text) {
    tk::SetFocus(Edit);
    Edit->SetText("");
    tk::TypeText(Edit, Text);
    EXPECT_EQ(Edit->Text(), Text);
  }
};
