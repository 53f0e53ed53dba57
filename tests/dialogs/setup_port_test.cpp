// The setup dialog's two buttons: what each checks before it writes anything (nick, host, port,
// password), what a refusal says and where it leaves the focus, what the buttons write once
// everything is right, and closing from the title bar.
#include <string>

#include "setup_fixture.h"

namespace {

// The refusal texts that the error box must show word for word; RunCase compares each with the
// single box that a refused press raises.
const std::string kPortRange = "Port: give a number from 1 to 65535.";
const std::string kNickRequired = "Nick: give the name that the other side sees.";
const std::string kHostRequired = "Host/IP: give the name or address to connect to.";
const std::string kPasswordRequired = "Password: give the password that both sides type.";

// What the user types into a tab; the server tab has no host.
struct Entry {
  // Each text is typed with Retype, so an empty string leaves the edit empty; RunCase types the
  // host only on the client tab.
  const char* nick;
  const char* host;
  const char* port;
  const char* password;
};

// One row of the check table; EachButtonChecksWhatItIsGiven runs the rows of kCases on both tabs
// and those of kClientOnly on the client tab only.
struct CheckCase {
  const char* what;
  Entry entry;
  // Empty when the entry is taken; else the error box's text and the field it names.
  std::string refusal;
  // The field whose edit must hold the focus after a refusal; None goes with an empty refusal, and
  // FieldOf maps it to no edit.
  enum Field { None, Nick, Host, Port, Password } field;
  // On the server tab this is the server port that Listen writes; on the client tab it is the
  // dialog's ConnectPort. It is 0 in refused rows, where it is never read.
  int32_t port;  // when taken
};

// Rows that hold on both tabs, so none of them turns on the host; the refused rows fix the order
// of the checks, nick before port before password: "nothing given" names the nick though its port
// is empty too.
const CheckCase kCases[] = {
    {"all given", {"me", "peer.example", "1212", "pw"}, "", CheckCase::None, 1212},
    {"blanks around the port", {"me", "peer.example", "  1213 ", "pw"}, "", CheckCase::None, 1213},
    {"lowest port", {"me", "peer.example", "1", "pw"}, "", CheckCase::None, 1},
    {"highest port", {"me", "peer.example", "65535", "pw"}, "", CheckCase::None, 65535},
    {"blank password", {"me", "peer.example", "1212", " "}, "", CheckCase::None, 1212},
    {"empty nick", {"", "peer.example", "1212", "pw"}, kNickRequired, CheckCase::Nick, 0},
    {"blank nick", {"  ", "peer.example", "1212", "pw"}, kNickRequired, CheckCase::Nick, 0},
    {"empty password",
     {"me", "peer.example", "1212", ""},
     kPasswordRequired,
     CheckCase::Password,
     0},
    {"port zero", {"me", "peer.example", "0", "pw"}, kPortRange, CheckCase::Port, 0},
    {"port beyond the range",
     {"me", "peer.example", "65536", "pw"},
     kPortRange,
     CheckCase::Port,
     0},
    {"port that wrapped to 4464",
     {"me", "peer.example", "70000", "pw"},
     kPortRange,
     CheckCase::Port,
     0},
    {"port 1212 plus 65536", {"me", "peer.example", "66748", "pw"}, kPortRange, CheckCase::Port, 0},
    {"negative port", {"me", "peer.example", "-5", "pw"}, kPortRange, CheckCase::Port, 0},
    {"signed port", {"me", "peer.example", "+1212", "pw"}, kPortRange, CheckCase::Port, 0},
    {"hexadecimal port", {"me", "peer.example", "$4BC", "pw"}, kPortRange, CheckCase::Port, 0},
    {"text for a port", {"me", "peer.example", "abc", "pw"}, kPortRange, CheckCase::Port, 0},
    {"empty port", {"me", "peer.example", "", "pw"}, kPortRange, CheckCase::Port, 0},
    {"port with a letter", {"me", "peer.example", "12l2", "pw"}, kPortRange, CheckCase::Port, 0},
    {"port in two pieces", {"me", "peer.example", "1 212", "pw"}, kPortRange, CheckCase::Port, 0},
    // The password typed into the port's place is never shown back.
    {"password in the port",
     {"me", "peer.example", "open sesame", "open sesame"},
     kPortRange,
     CheckCase::Port,
     0},
    // The first wrong field, from the top, is the one named.
    {"nothing given", {"", "", "", ""}, kNickRequired, CheckCase::Nick, 0},
    {"port and password wrong", {"me", "peer.example", "x", ""}, kPortRange, CheckCase::Port, 0},
};

// Only Connect! checks a host; "host and port wrong" shows that the host is checked before the
// port.
const CheckCase kClientOnly[] = {
    {"empty host", {"me", "", "1212", "pw"}, kHostRequired, CheckCase::Host, 0},
    {"blank host", {"me", "   ", "1212", "pw"}, kHostRequired, CheckCase::Host, 0},
    {"host and port wrong", {"me", "", "abc", "pw"}, kHostRequired, CheckCase::Host, 0},
};

// The host always maps to the client's edit, since only client rows refuse a host; None gives
// nullptr.
TEdit* FieldOf(Tsetupform& d, bool ServerTab, CheckCase::Field Field) {
  switch (Field) {
    case CheckCase::Nick:
      return ServerTab ? d.snick : d.nick;
    case CheckCase::Host:
      return d.host;
    case CheckCase::Port:
      return ServerTab ? d.sport : d.port;
    case CheckCase::Password:
      return ServerTab ? d.spasswd : d.passwd;
    case CheckCase::None:
      break;
  }
  return nullptr;
}

void RunCase(const CheckCase& c, bool ServerTab) {
  SCOPED_TRACE(std::string(ServerTab ? "Listen, " : "Connect!, ") + c.what);
  // ResetValues, not Reset: SetupEntries keeps what earlier rows typed, which Retype replaces
  // anyway, while kBefore must be in place so that any write shows.
  SetupDialog::ResetValues();
  auto dialog = SetupDialog::NewDialog(ServerTab);
  const bool leftOpen = SetupDialog::Run(*dialog, [&](Tsetupform& d) {
    SetupDialog::Retype(ServerTab ? d.snick : d.nick, c.entry.nick);
    if (!ServerTab) SetupDialog::Retype(d.host, c.entry.host);
    SetupDialog::Retype(ServerTab ? d.sport : d.port, c.entry.port);
    SetupDialog::Retype(ServerTab ? d.spasswd : d.passwd, c.entry.password);
    tk::Click(ServerTab ? d.Button2 : d.Button1);
    // A taken entry closes the dialog by itself, so Run reports it closed.
    if (c.refusal.empty()) return;
    const auto boxes = tk::TakeErrorBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, c.refusal);
    // Only a non-empty password is searched for, since find of an empty string matches at position
    // 0 in any message.
    if (*c.entry.password) {
      EXPECT_EQ(boxes[0].message.find(c.entry.password), std::string::npos)
          << "the box shows the password";
    }
    // The dialog stays open, every text as the user left it, the focus on the field named.
    EXPECT_TRUE(tk::IsModal(&d));
    // Reached only for refusals, so FieldOf never yields nullptr here.
    EXPECT_EQ(d.ActiveControl(), FieldOf(d, ServerTab, c.field));
    // The port is compared exactly as typed, blanks and letters included, so a refusal must not
    // rewrite it.
    EXPECT_EQ((ServerTab ? d.sport : d.port)->Text(), c.entry.port);
    EXPECT_EQ(SetupDialog::Now(), SetupDialog::kBefore) << "a refusal writes nothing";
  });
  // Run closes a refused dialog from the title bar, so leftOpen is true exactly for refusals; that
  // close must write nothing either, as checked below.
  EXPECT_EQ(leftOpen, !c.refusal.empty());
  if (!c.refusal.empty()) {
    EXPECT_EQ(SetupDialog::Now(), SetupDialog::kBefore);
    return;
  }
  // A taken entry writes the password and the nick on both tabs; Listen also sets the server port,
  // while Connect! leaves the client socket as it was and records host and port on the dialog.
  Written expected = SetupDialog::kBefore;
  expected.password = c.entry.password;
  expected.nick = c.entry.nick;
  if (ServerTab) {
    expected.serverPort = c.port;
  } else {
    EXPECT_EQ(dialog->ConnectHost, c.entry.host);
    EXPECT_EQ(dialog->ConnectPort, c.port);
  }
  EXPECT_EQ(SetupDialog::Now(), expected);
}

TEST_F(SetupDialog, EachButtonChecksWhatItIsGiven) {
  for (bool serverTab : {false, true})
    for (const CheckCase& c : kCases) RunCase(c, serverTab);
  for (const CheckCase& c : kClientOnly) RunCase(c, false);
  // Catches an error box that a taken row raised and no row took.
  EXPECT_TRUE(tk::TakeErrorBoxes().empty());
}

// The refusal of "12l2" keeps the dialog open with nick and password intact, so retyping the port
// alone lets the second press be taken.
TEST_F(SetupDialog, AFieldCorrectedAfterARefusalIsTaken) {
  auto dialog = NewDialog(false);
  EXPECT_FALSE(Run(*dialog, [](Tsetupform& d) {
    Retype(d.nick, "me");
    Retype(d.port, "12l2");
    Retype(d.passwd, "pw");
    tk::Click(d.Button1);
    EXPECT_EQ(tk::TakeErrorBoxes().size(), 1u);
    Retype(d.port, "1213");
    tk::Click(d.Button1);
  }));
  EXPECT_EQ(dialog->ModalResult(), mrOk);
  // The host was never typed, so the designed "localhost" is taken.
  EXPECT_EQ(dialog->ConnectHost, "localhost");
  EXPECT_EQ(dialog->ConnectPort, 1213);
  EXPECT_EQ(Now(), (Written{kBefore.host, kBefore.clientPort, kBefore.serverPort, "pw", "me"}));
}

// Host, password and nick keep their blanks, while the port in the "blanks around the port" row is
// still read as 1213.
TEST_F(SetupDialog, TextsAreTakenAsTyped) {
  auto dialog = NewDialog(false);
  Run(*dialog, [](Tsetupform& d) {
    Retype(d.host, "  spaced host ");
    Retype(d.passwd, " pw ");
    Retype(d.nick, " nick ");
    tk::Click(d.Button1);
  });
  EXPECT_EQ(dialog->ConnectHost, "  spaced host ");
  EXPECT_EQ(Now(),
            (Written{kBefore.host, kBefore.clientPort, kBefore.serverPort, " pw ", " nick "}));
}

TEST_F(SetupDialog, ClosingFromTheTitleBarWritesNothingAndCancels) {
  for (bool serverTab : {false, true}) {
    SCOPED_TRACE(serverTab ? "server tab" : "client tab");
    auto dialog = NewDialog(serverTab);
    TModalResult result = mrNone;
    tk::SetModalHook([&](TForm* f) {
      // "1" would be taken in every field, so any write would change Now(); the close must write
      // nothing and return mrCancel.
      for (TEdit* e : {dialog->host, dialog->port, dialog->passwd, dialog->nick, dialog->sport,
                       dialog->spasswd, dialog->snick})
        e->SetText("1");
      tk::CloseFromTitleBar(f);
    });
    result = dialog->ShowModal();
    tk::SetModalHook(nullptr);
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(Now(), kBefore);
  }
}

TEST_F(SetupDialog, TitleBarAfterARefusalWritesNothing) {
  auto dialog = NewDialog(false);
  // True because the refused press left the dialog open and Run closed it from the title bar.
  EXPECT_TRUE(Run(*dialog, [](Tsetupform& d) {
    Retype(d.nick, "me");
    Retype(d.host, "peer.example");
    Retype(d.port, "abc");
    Retype(d.passwd, "pw");
    tk::Click(d.Button1);
    EXPECT_EQ(tk::TakeErrorBoxes().size(), 1u);
  }));
  EXPECT_EQ(dialog->ModalResult(), mrCancel);
  EXPECT_EQ(Now(), kBefore);
}

TEST_F(SetupDialog, ServerHostHasNoEffect) {
  auto dialog = NewDialog(true);
  Run(*dialog, [](Tsetupform& d) {
    // SetText puts a text into the disabled edit, which typing cannot; Listen still writes the
    // designed port 1212 from sport and no host.
    d.shost->SetText("elsewhere.example");
    Retype(d.snick, "me");
    Retype(d.spasswd, "pw");
    tk::Click(d.Button2);
  });
  EXPECT_EQ(Now(), (Written{kBefore.host, kBefore.clientPort, 1212, "pw", "me"}));
}

}  // namespace
