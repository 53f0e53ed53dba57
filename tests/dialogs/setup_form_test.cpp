// The setup dialog as the user meets it: window, tabs, the texts remembered from the last
// opening, the disabled server host, password edits, where the focus starts, the focus order and
// the keys that press the buttons.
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
      FillRequired(d);
      // The hidden tab's access key presses nothing; the shown one's closes the dialog, and
      // its press comes after the other's would have.
      tk::KeyDown(&d, serverTab ? 'C' : 'L', ssAlt);
      tk::KeyDown(&d, serverTab ? 'L' : 'C', ssAlt);
      EXPECT_TRUE(tk::ProcessEventsUntil([&] { return !d.Visible(); }));
    }));
    // Only the shown tab's button wrote.
    if (serverTab) {
      EXPECT_EQ(Now(), (Written{kBefore.host, kBefore.clientPort, 1212, "pw", "me"}));
    } else {
      EXPECT_EQ(Now(), (Written{kBefore.host, kBefore.clientPort, kBefore.serverPort, "pw", "me"}));
      EXPECT_EQ(dialog->ConnectHost, "localhost");
      EXPECT_EQ(dialog->ConnectPort, 1212);
    }
  }
}

TEST_F(SetupDialog, TheFirstOpeningShowsTheDesignedTexts) {
  Tsetupform dialog(Application);
  Run(dialog, [](Tsetupform& d) {
    for (TEdit* e : {d.host, d.shost}) EXPECT_EQ(tk::ShownText(e), "localhost");
    for (TEdit* e : {d.port, d.sport}) EXPECT_EQ(tk::ShownText(e), "1212");
    for (TEdit* e : {d.nick, d.snick, d.passwd, d.spasswd}) EXPECT_EQ(e->Text(), "");
  });
}

// Nick, host and port come back as typed when a button was last pressed, taken or refused, on
// either tab; the password never does, and closing without a press leaves nothing behind.
TEST_F(SetupDialog, EachOpeningShowsWhatWasLastTypedButNeverThePassword) {
  struct Step {
    bool serverTab;
    const char *nick, *host, *port, *password;
    bool press;
  } steps[] = {
      {false, "ann", "peer.example", "4000", "pw", true},     // taken
      {true, "ann-srv", nullptr, "4001", "spw", true},        // taken
      {false, "bob", "nosuch.example", "99999", "pw", true},  // refused: the port
      {true, "closed", nullptr, "5000", "pw", false},         // closed: not kept
  };
  const struct {
    const char *nick, *host, *port, *sport;
  } shown[] = {
      {"", "localhost", "1212", "1212"},           {"ann", "peer.example", "4000", "1212"},
      {"ann-srv", "peer.example", "4000", "4001"}, {"bob", "nosuch.example", "99999", "4001"},
      {"bob", "nosuch.example", "99999", "4001"},
  };
  for (std::size_t i = 0; i <= std::size(steps); ++i) {
    SCOPED_TRACE("opening " + std::to_string(i));
    Tsetupform dialog(Application);
    Run(dialog, [&](Tsetupform& d) {
      EXPECT_EQ(d.nick->Text(), shown[i].nick);
      EXPECT_EQ(d.snick->Text(), shown[i].nick);
      EXPECT_EQ(d.host->Text(), shown[i].host);
      EXPECT_EQ(d.port->Text(), shown[i].port);
      EXPECT_EQ(d.sport->Text(), shown[i].sport);
      EXPECT_EQ(d.shost->Text(), "localhost");
      for (TEdit* e : {d.passwd, d.spasswd}) EXPECT_EQ(e->Text(), "");
      if (i == std::size(steps)) return;
      const Step& step = steps[i];
      d.PageControl1->SetActivePage(step.serverTab ? d.server : d.client);
      Retype(step.serverTab ? d.snick : d.nick, step.nick);
      if (step.host) Retype(d.host, step.host);
      Retype(step.serverTab ? d.sport : d.port, step.port);
      Retype(step.serverTab ? d.spasswd : d.passwd, step.password);
      if (step.press) tk::Click(step.serverTab ? d.Button2 : d.Button1);
      tk::TakeErrorBoxes();
    });
    // The dialog's own edits hold no password once the window is done with them; the window
    // empties them (ForgetPasswords), as every test of the window shows.
  }
  EXPECT_EQ(ChatForm->SetupEntries.Nick, "bob");
}

// The focus starts in the first empty edit of the shown tab, from the top: the nick the first
// time, the password once nick, host and port are remembered, the button when all are filled.
TEST_F(SetupDialog, TheFocusStartsInTheFirstEmptyEdit) {
  for (bool serverTab : {false, true}) {
    SCOPED_TRACE(serverTab ? "server tab" : "client tab");
    Reset();
    auto first = NewDialog(serverTab);
    EXPECT_EQ(first->ActiveControl(), serverTab ? first->snick : first->nick);
    Run(*first, [&](Tsetupform& d) {
      FillRequired(d);
      tk::Click(serverTab ? d.Button2 : d.Button1);
    });
    auto next = NewDialog(serverTab);
    EXPECT_EQ(next->ActiveControl(), serverTab ? next->spasswd : next->passwd);
    ChatForm->SetupEntries.Host = "";
    auto hostless = NewDialog(serverTab);
    EXPECT_EQ(hostless->ActiveControl(), serverTab ? hostless->spasswd : hostless->host)
        << "the server tab's host is never asked for";
    (serverTab ? next->spasswd : next->passwd)->SetText("pw");
    next->FocusFirstEmpty();
    EXPECT_EQ(next->ActiveControl(), serverTab ? next->Button2 : next->Button1);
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
        FillRequired(d);
        Retype(password, typed);
        EXPECT_EQ(tk::ShownText(password), shown);
        EXPECT_EQ(password->Text(), typed);
        tk::Click(serverTab ? d.Button2 : d.Button1);
      });
      EXPECT_EQ(ChatPassword, typed);
    }
  }
}

TEST_F(SetupDialog, TheFocusOrderRunsDownTheTab) {
  for (bool serverTab : {false, true}) {
    SCOPED_TRACE(serverTab ? "server tab" : "client tab");
    auto dialog = NewDialog(serverTab);
    Tsetupform& d = *dialog;
    // On the server tab the disabled host comes in its place but takes no focus.
    const std::vector<TControl*> order =
        serverTab
            ? std::vector<TControl*>{d.snick,     d.shost,     d.sport,     d.spasswd,
                                     d.CheckBox2, d.CheckBox3, d.CheckBox4, d.Button2}
            : std::vector<TControl*>{d.nick, d.host, d.port, d.passwd, d.CheckBox1, d.Button1};
    for (std::size_t i = 0; i < order.size(); ++i) {
      SCOPED_TRACE(order[i]->Name());
      EXPECT_EQ(order[i]->TabOrder(), static_cast<int>(i));
    }
    // Tab in the window goes the same way.
    Run(d, [&](Tsetupform&) {
      const auto focused = [] {
        TControl* c = tk::FocusedControl();
        return c ? c->Name() : std::string("(nothing)");
      };
      tk::SetFocus(order[0]);
      ASSERT_EQ(focused(), order[0]->Name());
      for (size_t i = 1; i < order.size(); ++i) {
        if (!order[i]->Enabled()) continue;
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
      FillRequired(d);
      Retype(serverTab ? d.snick : d.nick, "keyed");
      tk::KeyDown(&d, serverTab ? 'L' : 'C', ssAlt);
      // The press arrives a moment later, as the button shows it going down and up.
      EXPECT_TRUE(tk::ProcessEventsUntil([&] { return !d.Visible(); }));
    }));
    EXPECT_EQ(ChatNick, "keyed");
  }
}

TEST_F(SetupDialog, EnterPressesOnlyTheFocusedButton) {
  auto dialog = NewDialog(false);
  EXPECT_FALSE(Run(*dialog, [](Tsetupform& d) {
    for (TControl* c : std::initializer_list<TControl*>{d.host, d.port, d.passwd, d.nick}) {
      tk::SetFocus(c);
      tk::KeyDown(c, VK_RETURN);
    }
    tk::ProcessEvents();
    ASSERT_TRUE(d.Visible());
    EXPECT_EQ(Now(), kBefore);
    FillRequired(d);
    tk::KeyDown(d.Button1, VK_RETURN);
  }));
  EXPECT_EQ(Now(), (Written{kBefore.host, kBefore.clientPort, kBefore.serverPort, "pw", "me"}));
  EXPECT_EQ(dialog->ModalResult(), mrOk);
}

// Esc, from any control, closes the dialog as its close box does, which writes nothing.
TEST_F(SetupDialog, EscapeClosesItAsTheCloseBoxDoes) {
  for (const bool onButton : {true, false}) {
    auto dialog = NewDialog(false);
    EXPECT_FALSE(Run(*dialog, [&](Tsetupform& d) {
      tk::SetFocus(onButton ? static_cast<TControl*>(d.Button1) : d.port);
      tk::KeyDown(&d, VK_ESCAPE);
      tk::ProcessEvents();
    })) << onButton;
    EXPECT_EQ(Now(), kBefore) << onButton;
  }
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
