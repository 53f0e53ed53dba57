// The setup dialog's two buttons: the port text conversion as it reaches the sockets, what a
// rejected port leaves assigned, and closing from the title bar.
#include <string>

#include "setup_fixture.h"

namespace {

struct PortCase {
  const char* text;
  bool accepted;
  int32_t port;  // when accepted
};

const PortCase kPorts[] = {
    {"1212", true, 1212},
    {"   1212", true, 1212},
    {"+1212", true, 1212},
    {"$4BC", true, 1212},
    {"$4bc", true, 1212},
    {"x4BC", true, 1212},
    {"X4bc", true, 1212},
    {"0x4BC", true, 1212},
    {"0X4bc", true, 1212},
    {"  $4BC", true, 1212},
    {"-5", true, -5},
    {"0", true, 0},
    {"66748", true, 66748},  // beyond the 16-bit port range, assigned as it stands
    {"$FFFFFFFF", true, -1},
    {"2147483647", true, 2147483647},
    {"-2147483648", true, -2147483647 - 1},
    {"abc", false, 0},
    {"", false, 0},
    {"1212 ", false, 0},
    {" ", false, 0},
    {"12a", false, 0},
    {"$", false, 0},
    {"0x", false, 0},
    {"-$4BC", false, 0},
    {"+", false, 0},
    {"2147483648", false, 0},
    {"$100000000", false, 0},
    {"1 212", false, 0},
};

std::string Rejection(const std::string& Text) {
  return "'" + Text + "' is not a valid integer value";
}

TEST_F(SetupDialog, ConnectPortConversion) {
  for (const PortCase& c : kPorts) {
    SCOPED_TRACE(std::string("port text '") + c.text + "'");
    Reset();
    auto dialog = NewDialog(false);
    bool leftOpen = Run(*dialog, [&](Tsetupform& d) {
      Retype(d.host, "peer.example");
      Retype(d.port, c.text);
      Retype(d.passwd, "pw");
      Retype(d.nick, "me");
      tk::Click(d.Button1);
      if (c.accepted) return;
      const auto boxes = tk::TakeErrorBoxes();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].message, Rejection(c.text));
      // The dialog stays open with every text as the user left it; the host is written.
      EXPECT_TRUE(tk::IsModal(&d));
      EXPECT_EQ(d.port->Text(), c.text);
      EXPECT_EQ(d.host->Text(), "peer.example");
      EXPECT_EQ(d.nick->Text(), "me");
      EXPECT_EQ(Now(), (Written{"peer.example", kBefore.clientPort, kBefore.serverPort,
                                kBefore.password, kBefore.nick}));
    });
    EXPECT_EQ(leftOpen, !c.accepted);
    if (c.accepted)
      EXPECT_EQ(Now(), (Written{"peer.example", c.port, kBefore.serverPort, "pw", "me"}));
    else
      EXPECT_EQ(Now(), (Written{"peer.example", kBefore.clientPort, kBefore.serverPort,
                                kBefore.password, kBefore.nick}));
    EXPECT_TRUE(tk::TakeErrorBoxes().empty());
  }
}

TEST_F(SetupDialog, ListenPortConversion) {
  for (const PortCase& c : kPorts) {
    SCOPED_TRACE(std::string("port text '") + c.text + "'");
    Reset();
    auto dialog = NewDialog(true);
    bool leftOpen = Run(*dialog, [&](Tsetupform& d) {
      Retype(d.sport, c.text);
      Retype(d.spasswd, "pw");
      Retype(d.snick, "me");
      tk::Click(d.Button2);
      if (c.accepted) return;
      const auto boxes = tk::TakeErrorBoxes();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].message, Rejection(c.text));
      EXPECT_TRUE(tk::IsModal(&d));
      EXPECT_EQ(d.sport->Text(), c.text);
      EXPECT_EQ(Now(), kBefore);
    });
    EXPECT_EQ(leftOpen, !c.accepted);
    if (c.accepted)
      EXPECT_EQ(Now(), (Written{kBefore.host, kBefore.clientPort, c.port, "pw", "me"}));
    else
      EXPECT_EQ(Now(), kBefore);
    EXPECT_TRUE(tk::TakeErrorBoxes().empty());
  }
}

TEST_F(SetupDialog, UntouchedConnectAssignsTheDesignedValues) {
  auto dialog = NewDialog(false);
  EXPECT_FALSE(Run(*dialog, [](Tsetupform& d) { tk::Click(d.Button1); }));
  EXPECT_EQ(Now(), (Written{"localhost", 1212, kBefore.serverPort, "", ""}));
}

TEST_F(SetupDialog, UntouchedListenAssignsTheDesignedValues) {
  auto dialog = NewDialog(true);
  EXPECT_FALSE(Run(*dialog, [](Tsetupform& d) { tk::Click(d.Button2); }));
  EXPECT_EQ(Now(), (Written{kBefore.host, kBefore.clientPort, 1212, "", ""}));
}

TEST_F(SetupDialog, NothingIsTrimmedOrChecked) {
  auto dialog = NewDialog(false);
  Run(*dialog, [](Tsetupform& d) {
    Retype(d.host, "  spaced host ");
    Retype(d.passwd, " pw ");
    Retype(d.nick, " nick ");
    tk::Click(d.Button1);
  });
  EXPECT_EQ(Now(), (Written{"  spaced host ", 1212, kBefore.serverPort, " pw ", " nick "}));

  auto empty = NewDialog(false);
  Run(*empty, [](Tsetupform& d) {
    d.host->SetText("");
    tk::Click(d.Button1);
  });
  EXPECT_EQ(Now(), (Written{"", 1212, kBefore.serverPort, "", ""}));
}

TEST_F(SetupDialog, APortCorrectedAfterARejectionIsAssigned) {
  auto dialog = NewDialog(false);
  EXPECT_FALSE(Run(*dialog, [](Tsetupform& d) {
    Retype(d.port, "12l2");
    Retype(d.nick, "me");
    tk::Click(d.Button1);
    EXPECT_EQ(tk::TakeErrorBoxes().size(), 1u);
    Retype(d.port, "1213");
    tk::Click(d.Button1);
  }));
  EXPECT_EQ(Now(), (Written{"localhost", 1213, kBefore.serverPort, "", "me"}));
}

TEST_F(SetupDialog, ClosingFromTheTitleBarWritesNothing) {
  for (bool serverTab : {false, true}) {
    SCOPED_TRACE(serverTab ? "server tab" : "client tab");
    auto dialog = NewDialog(serverTab);
    EXPECT_TRUE(Run(*dialog, [](Tsetupform& d) {
      for (TEdit* e : {d.host, d.port, d.passwd, d.nick, d.sport, d.spasswd, d.snick})
        e->SetText("1");
      EXPECT_TRUE(d.Visible());
    }));
    EXPECT_EQ(Now(), kBefore);
  }
}

TEST_F(SetupDialog, TitleBarAfterARejectedConnectKeepsTheHostOnly) {
  auto dialog = NewDialog(false);
  EXPECT_TRUE(Run(*dialog, [](Tsetupform& d) {
    Retype(d.host, "peer.example");
    Retype(d.port, "abc");
    Retype(d.passwd, "pw");
    tk::Click(d.Button1);
    EXPECT_EQ(tk::TakeErrorBoxes().size(), 1u);
  }));
  EXPECT_EQ(Now(), (Written{"peer.example", kBefore.clientPort, kBefore.serverPort,
                            kBefore.password, kBefore.nick}));
}

TEST_F(SetupDialog, ServerHostHasNoEffect) {
  auto dialog = NewDialog(true);
  Run(*dialog, [](Tsetupform& d) {
    d.shost->SetText("elsewhere.example");
    tk::Click(d.Button2);
  });
  EXPECT_EQ(Now(), (Written{kBefore.host, kBefore.clientPort, 1212, "", ""}));
}

}  // namespace
