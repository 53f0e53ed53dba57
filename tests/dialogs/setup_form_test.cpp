// The setup dialog as the user meets it: window, tabs, fresh texts at every opening, the
// disabled server host, password edits, the focus order and the keys that press the buttons.
#include <string>
#include <vector>

#include "setup_fixture.h"

namespace {

TEST_F(SetupDialog, WindowAtItsDesignedPlace) {
  auto dialog = std::make_unique<Tsetupform>(Application);
  EXPECT_EQ(dialog->Owner(), Application);
  Run(*dialog, [](Tsetupform& d) {
    tk::ProcessEvents();
    EXPECT_EQ(d.Caption(), "Client/Server Setup");
    // The outer corner of the shown window, frame included.
    EXPECT_EQ(d.Left(), 461);
    EXPECT_EQ(d.Top(), 177);
    const tk::Rect client = tk::ClientRect(&d);
    // Wider than first designed (191) by the room that the onion box's caption takes.
    EXPECT_EQ(client.width, 211);
    EXPECT_EQ(client.height, 297);
    ExpectDialogFrame(d);
  });
}

// In the face that stands for the dialog's font, each label shows whole on its tab, between the
// edit above it and the one it names.
TEST_F(SetupDialog, LabelsFitAboveTheirEdits) {
  auto dialog = std::make_unique<Tsetupform>(Application);
  Run(*dialog, [](Tsetupform& d) {
    tk::ProcessEvents();
    const struct {
      TTabSheet* sheet;
      TLabel* label;
      TEdit* edit;
    } pairs[] = {
        {d.server, d.Label7, d.snick}, {d.server, d.Label4, d.shost},
        {d.server, d.Label6, d.sport}, {d.server, d.Label5, d.spasswd},
        {d.client, d.Label8, d.nick},  {d.client, d.Label1, d.host},
        {d.client, d.Label2, d.port},  {d.client, d.Label3, d.passwd},
    };
    int above = 0;
    for (const auto& [sheet, label, edit] : pairs) {
      SCOPED_TRACE(label->Caption());
      EXPECT_EQ(tk::ShownFontFamily(label), "FreeSans")
          << "the face for MS Sans Serif is missing: run scripts/install-deps.sh";
      if (edit == d.snick || edit == d.nick) above = 0;
      EXPECT_GE(label->Top(), above);
      EXPECT_LE(label->Top() + label->Height(), edit->Top());
      EXPECT_LE(label->Left() + label->Width(), sheet->Width());
      above = edit->Top() + edit->Height();
    }
  });
}

TEST_F(SetupDialog, TwoTabsWithTheClientTabShown) {
  auto dialog = std::make_unique<Tsetupform>(Application);
  ASSERT_EQ(dialog->PageControl1->PageCount(), 2);
  EXPECT_EQ(dialog->PageControl1->Pages(0), dialog->server);
  EXPECT_EQ(dialog->PageControl1->Pages(1), dialog->client);
  EXPECT_EQ(dialog->server->Caption(), "server");
  EXPECT_EQ(dialog->client->Caption(), "client");
  EXPECT_EQ(dialog->PageControl1->ActivePage(), dialog->client);
  EXPECT_EQ(dialog->Button1->Caption(), "&Connect!");
  EXPECT_EQ(dialog->Button2->Caption(), "&Listen");
}

TEST_F(SetupDialog, HidingTheShownTabBringsTheOtherForward) {
  for (bool serverTab : {true, false}) {
    SCOPED_TRACE(serverTab ? "client hidden" : "server hidden");
    Reset();
    auto dialog = NewDialog(serverTab);
    TTabSheet* shown = serverTab ? dialog->server : dialog->client;
    EXPECT_EQ(dialog->PageControl1->ActivePage(), shown);
    EXPECT_FALSE(Run(*dialog, [&](Tsetupform& d) {
      EXPECT_EQ(d.PageControl1->ActivePage(), shown);
      // The hidden tab's access key presses nothing; the shown one's closes the dialog, and
      // its press comes after the other's would have.
      tk::KeyDown(&d, serverTab ? 'C' : 'L', ssAlt);
      tk::KeyDown(&d, serverTab ? 'L' : 'C', ssAlt);
      EXPECT_TRUE(tk::ProcessEventsUntil([&] { return !d.Visible(); }));
    }));
    // Only the shown tab's button wrote.
    if (serverTab)
      EXPECT_EQ(Now(), (Written{kBefore.host, kBefore.clientPort, 1212, "", ""}));
    else
      EXPECT_EQ(Now(), (Written{"localhost", 1212, kBefore.serverPort, "", ""}));
  }
}

TEST_F(SetupDialog, EveryOpeningStartsFromTheDesignedTexts) {
  for (int opening = 0; opening < 3; ++opening) {
    SCOPED_TRACE(opening);
    Tsetupform dialog(Application);
    Run(dialog, [](Tsetupform& d) {
      for (TEdit* e : {d.host, d.shost}) EXPECT_EQ(tk::ShownText(e), "localhost");
      for (TEdit* e : {d.port, d.sport}) EXPECT_EQ(tk::ShownText(e), "1212");
      for (TEdit* e : {d.nick, d.snick, d.passwd, d.spasswd}) EXPECT_EQ(e->Text(), "");
      Retype(d.host, "peer.example");
      Retype(d.port, "4000");
      Retype(d.passwd, "pw");
      Retype(d.nick, "me");
      Retype(d.sport, "4001");
      Retype(d.spasswd, "spw");
      Retype(d.snick, "sme");
      if (d.PageControl1->ActivePage() == d.client) tk::Click(d.Button1);
    });
    // What this opening wrote must not come back in the next one.
    EXPECT_EQ(Now(), (Written{"peer.example", 4000, kBefore.serverPort, "pw", "me"}));
  }
}

TEST_F(SetupDialog, ServerHostIsDisabledAndTakesNoFocusOrTyping) {
  auto dialog = NewDialog(true);
  Run(*dialog, [](Tsetupform& d) {
    EXPECT_FALSE(d.shost->Enabled());
    tk::SetFocus(d.sport);
    tk::SetFocus(d.shost);
    EXPECT_NE(tk::FocusedControl(), d.shost);
    tk::TypeText(d.shost, "typed");
    EXPECT_EQ(d.shost->Text(), "localhost");
    EXPECT_EQ(tk::ShownText(d.shost), "localhost");
  });
}

TEST_F(SetupDialog, PasswordEditsShowOneStarPerCharacter) {
  const std::pair<const char*, const char*> cases[] = {
      {"s3cret", "******"},
      {"a b", "***"},
      {"p\xC3\xA4ss", "****"},  // one star for the two bytes of a-umlaut
  };
  for (bool serverTab : {false, true}) {
    for (const auto& [typed, shown] : cases) {
      SCOPED_TRACE(std::string(serverTab ? "server: " : "client: ") + typed);
      auto dialog = NewDialog(serverTab);
      Run(*dialog, [&](Tsetupform& d) {
        TEdit* password = serverTab ? d.spasswd : d.passwd;
        Retype(password, typed);
        EXPECT_EQ(tk::ShownText(password), shown);
        EXPECT_EQ(password->Text(), typed);
        tk::Click(serverTab ? d.Button2 : d.Button1);
      });
      EXPECT_EQ(ChatPassword, typed);
    }
  }
}

TEST_F(SetupDialog, TabKeyWalksHostPortPasswordCheckBoxesButtonNick) {
  for (bool serverTab : {false, true}) {
    SCOPED_TRACE(serverTab ? "server tab" : "client tab");
    auto dialog = NewDialog(serverTab);
    Run(*dialog, [&](Tsetupform& d) {
      // On the server tab the disabled host is skipped.
      const std::vector<TControl*> order =
          serverTab
              ? std::vector<TControl*>{d.sport,     d.spasswd, d.CheckBox2, d.CheckBox3,
                                       d.CheckBox4, d.Button2, d.snick}
              : std::vector<TControl*>{d.host, d.port, d.passwd, d.CheckBox1, d.Button1, d.nick};
      const auto focused = [] {
        TControl* c = tk::FocusedControl();
        return c ? c->Name() : std::string("(nothing)");
      };
      tk::SetFocus(order[0]);
      ASSERT_EQ(focused(), order[0]->Name());
      for (size_t i = 1; i < order.size(); ++i) {
        tk::KeyDown(&d, kTabKey);
        EXPECT_EQ(focused(), order[i]->Name()) << "after Tab number " << i;
      }
    });
  }
}

TEST_F(SetupDialog, AccessKeysPressTheButtons) {
  for (bool serverTab : {false, true}) {
    SCOPED_TRACE(serverTab ? "Alt+L" : "Alt+C");
    Reset();
    auto dialog = NewDialog(serverTab);
    EXPECT_FALSE(Run(*dialog, [&](Tsetupform& d) {
      Retype(serverTab ? d.snick : d.nick, "keyed");
      tk::KeyDown(&d, serverTab ? 'L' : 'C', ssAlt);
      // The press arrives a moment later, as the button shows it going down and up.
      EXPECT_TRUE(tk::ProcessEventsUntil([&] { return !d.Visible(); }));
    }));
    EXPECT_EQ(ChatNick, "keyed");
  }
}

TEST_F(SetupDialog, EnterPressesOnlyTheFocusedButtonAndEscapeNothing) {
  auto dialog = NewDialog(false);
  EXPECT_FALSE(Run(*dialog, [](Tsetupform& d) {
    for (TControl* c : std::initializer_list<TControl*>{d.host, d.port, d.passwd, d.nick}) {
      tk::SetFocus(c);
      tk::KeyDown(c, VK_RETURN);
      tk::KeyDown(c, VK_ESCAPE);
    }
    tk::SetFocus(d.Button1);
    tk::KeyDown(&d, VK_ESCAPE);
    tk::ProcessEvents();
    ASSERT_TRUE(d.Visible());
    EXPECT_EQ(Now(), kBefore);
    tk::KeyDown(d.Button1, VK_RETURN);
  }));
  EXPECT_EQ(Now(), (Written{"localhost", 1212, kBefore.serverPort, "", ""}));
}

TEST_F(SetupDialog, ShowformShowsBothTabsAndFreesItsDialog) {
  const int before = Application->ComponentCount();
  for (int showing = 0; showing < 2; ++showing) {
    bool ran = false;
    tk::SetModalHook([&](TForm* f) {
      ran = true;
      auto* d = dynamic_cast<Tsetupform*>(f);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(Application->ComponentCount(), before + 1);
      EXPECT_EQ(d->Caption(), "Client/Server Setup");
      EXPECT_TRUE(d->server->TabVisible());
      EXPECT_TRUE(d->client->TabVisible());
      EXPECT_EQ(d->PageControl1->ActivePage(), d->client);
      EXPECT_EQ(d->nick->Text(), "");
      d->nick->SetText("left behind");
      tk::CloseFromTitleBar(f);
    });
    Tsetupform::showform();
    tk::SetModalHook(nullptr);
    EXPECT_TRUE(ran);
    EXPECT_EQ(Application->ComponentCount(), before) << showing;
  }
  EXPECT_EQ(Now(), kBefore);
}

}  // namespace
