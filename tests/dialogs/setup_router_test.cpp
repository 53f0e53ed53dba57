// The server tab's "Open the port on the router": where it stands, that it starts on, and that
// each new dialog shows what the last Listen left.
#include "setup_fixture.h"

namespace {

class SetupRouterBox : public SetupDialog {
 protected:
  void TearDown() override {
    ChatOpenRouterPort = true;
    SetupDialog::TearDown();
  }
};

TEST_F(SetupRouterBox, BelowSecurePeersOnlyOnTheServerTabAndWhole) {
  auto dialog = NewDialog(true);
  Run(*dialog, [](Tsetupform& d) {
    tk::ProcessEvents();
    EXPECT_EQ(d.CheckBox3->Parent(), d.server);
    EXPECT_EQ(d.CheckBox3->Caption(), "Open the port on the &router");
    EXPECT_EQ(d.CheckBox3->Left(), d.CheckBox2->Left());
    EXPECT_GE(d.CheckBox3->Top(), d.CheckBox2->Top() + d.CheckBox2->Height());
    EXPECT_LE(d.CheckBox3->Top() + d.CheckBox3->Height(), d.Button2->Top());
    EXPECT_LE(d.CheckBox3->Left() + d.CheckBox3->Width(), d.server->Width());
    EXPECT_LE(d.Button2->Top() + d.Button2->Height(), d.server->Height());
    // Each edit that is clicked still covers the middle of the client tab's.
    for (auto [server, client] :
         {std::pair{d.snick, d.nick}, {d.shost, d.host}, {d.sport, d.port}}) {
      SCOPED_TRACE(server->Name());
      const int middle = client->Top() + client->Height() / 2;
      EXPECT_LE(server->Top(), middle);
      EXPECT_GT(server->Top() + server->Height(), middle);
    }
  });
}

TEST_F(SetupRouterBox, OnAtFirstAndEachNewDialogShowsTheLastListen) {
  ASSERT_TRUE(ChatOpenRouterPort);
  for (bool set : {false, true, false}) {
    auto dialog = NewDialog(true);
    Run(*dialog, [&](Tsetupform& d) {
      EXPECT_EQ(d.CheckBox3->Checked(), ChatOpenRouterPort);
      d.CheckBox3->SetChecked(set);
      FillRequired(d);
      tk::Click(d.Button2);
    });
    EXPECT_EQ(ChatOpenRouterPort, set);
  }
  // Closing without Listen keeps it.
  auto dialog = NewDialog(true);
  Run(*dialog, [](Tsetupform& d) {
    d.CheckBox3->SetChecked(true);
    tk::CloseFromTitleBar(&d);
  });
  EXPECT_FALSE(ChatOpenRouterPort);
}

TEST_F(SetupRouterBox, TheAccessKeyTogglesIt) {
  auto dialog = NewDialog(true);
  Run(*dialog, [](Tsetupform& d) {
    tk::KeyDown(&d, 'R', ssAlt);
    EXPECT_TRUE(tk::ProcessEventsUntil([&] { return !d.CheckBox3->Checked(); }));
    FillRequired(d);
    tk::Click(d.Button2);
  });
  EXPECT_FALSE(ChatOpenRouterPort);
}

}  // namespace
