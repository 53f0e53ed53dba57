/*
 * Each test gets a fresh chat window, driven through menu items, the input line and the modal
 * setup dialogs. A modal hook sends every dialog that opens to Answer, which runs the next queued
 * answer. Listen, Connect, CloseUntouched and While build those answers, and tests queue them with
 * Expect before choosing the menu item. The waiting helpers call Until, which processes window
 * events until a condition holds. TearDown fails the test if any queued answer went unused or any
 * error box went unread.
 */
#include "tests/support/chat_window_fixture.h"

#include <netdb.h>

#include "dialogs/setup.h"

namespace {

// The answer runs inside the modal loop; a dialog left open would hold the test forever.
void CloseIfOpen(TForm* Dialog) {
  // Runs after an answer. A dialog still visible at this point would keep the modal loop, and so
  // the test, from returning, so it is failed and closed.
  if (!Dialog->Visible()) return;
  ADD_FAILURE() << "the dialog \"" << Dialog->Caption() << "\" stayed open";
  tk::CloseFromTitleBar(Dialog);
}

// Both setup faces are one dialog class, told apart by caption and by which tab shows. On a
// mismatch it returns null, the answer does nothing, and CloseIfOpen then closes the dialog.
Tsetupform* SetupDialog(TForm* Dialog, bool ServerTab) {
  auto* setup = dynamic_cast<Tsetupform*>(Dialog);
  if (!setup) {
    ADD_FAILURE() << "expected a setup dialog, got \"" << Dialog->Caption() << "\"";
    return nullptr;
  }
  EXPECT_EQ(setup->Caption(), ServerTab ? "Server Setup" : "Client Setup");
  EXPECT_EQ(setup->server->TabVisible(), ServerTab);
  EXPECT_EQ(setup->client->TabVisible(), !ServerTab);
  return setup;
}

}  // namespace

void ChatWindowTest::SetUp() {
  // The window tests stand on loopback: no router is asked (tests/router asks a router of its own).
  ChatOpenRouterPort = false;
  Application->CreateForm(ChatForm);
  form = ChatForm;
  form->Show();
  tk::ProcessEvents();
  // Installed only after the window is shown and its events are processed, so any dialog from this
  // point on goes to Answer.
  tk::SetModalHook([this](TForm* Dialog) { Answer(Dialog); });
}

void ChatWindowTest::TearDown() {
  // The hook's lambda captures this, so it is removed before the window is deleted.
  tk::SetModalHook(nullptr);
  delete form;
  ChatForm = nullptr;
  ClearChatSecrets();
  tk::ProcessEvents();
  // A leftover answer means a dialog the test expected never opened.
  EXPECT_TRUE(FAnswers.empty()) << FAnswers.size() << " expected dialogs never opened";
  for (const auto& box : tk::TakeErrorBoxes()) ADD_FAILURE() << "error box: " << box.message;
}

void ChatWindowTest::Answer(TForm* Dialog) {
  // The caption is recorded even for unexpected dialogs, so tests can check the order of every
  // modal run.
  dialogCaptions.push_back(Dialog->Caption());
  if (FAnswers.empty()) {
    ADD_FAILURE() << "unexpected dialog \"" << Dialog->Caption() << "\"";
    tk::CloseFromTitleBar(Dialog);
    return;
  }
  // The answer is taken off the queue before it runs. If it opens another dialog, that dialog gets
  // the following answer and not this one again.
  DialogAnswer answer = std::move(FAnswers.front());
  FAnswers.pop_front();
  answer(Dialog);
  CloseIfOpen(Dialog);
}

ChatWindowTest::DialogAnswer ChatWindowTest::Listen(int Port, std::string Password,
                                                    std::string Nick) {
  return [=](TForm* Dialog) {
    if (Tsetupform* setup = SetupDialog(Dialog, true)) {
      setup->sport->SetText(std::to_string(Port));
      setup->spasswd->SetText(Password);
      setup->snick->SetText(Nick);
      // Button2 is the button that starts listening; the client answer presses Button1.
      tk::Click(setup->Button2);
    }
  };
}

ChatWindowTest::DialogAnswer ChatWindowTest::Connect(std::string Host, int Port,
                                                     std::string Password, std::string Nick) {
  return [=](TForm* Dialog) {
    if (Tsetupform* setup = SetupDialog(Dialog, false)) {
      setup->host->SetText(Host);
      setup->port->SetText(std::to_string(Port));
      setup->passwd->SetText(Password);
      setup->nick->SetText(Nick);
      tk::Click(setup->Button1);
    }
  };
}

ChatWindowTest::DialogAnswer ChatWindowTest::CloseUntouched() {
  return [](TForm* Dialog) { tk::CloseFromTitleBar(Dialog); };
}

ChatWindowTest::DialogAnswer ChatWindowTest::While(std::function<void(TForm*)> Check,
                                                   DialogAnswer Then) {
  return [=](TForm* Dialog) {
    Check(Dialog);
    Then(Dialog);
  };
}

int ChatWindowTest::StartListening(const std::string& Password, const std::string& Nick) {
  const int port = chatpeer::FreePort();
  Expect(Listen(port, Password, Nick));
  tk::ChooseMenuItem(form->Server1);
  EXPECT_TRUE(form->ServerSocket->Active());
  EXPECT_EQ(Status(), "Listening on port " + std::to_string(port) + "...");
  return port;
}

void ChatWindowTest::ConnectTo(chatpeer::WirePeer& Peer, int Port, const std::string& Password,
                               const std::string& Nick, const std::string& Host) {
  Expect(Connect(Host, Port, Password, Nick));
  tk::ChooseMenuItem(form->Client1);
  // Both ends must see the connection: Peer has accepted it and the window's client socket is
  // active.
  EXPECT_TRUE(Until([&] { return Peer.Accept() && form->ClientSocket->Active(); }));
  Opened(Peer);
}

void ChatWindowTest::Opened(chatpeer::WirePeer& Peer) {
  const Lines opening = {std::string(kOldProtocolNote), Peer.JoinLine()};
  ASSERT_TRUE(Until([&] {
    const Lines lines = Transcript();
    // Only the last two lines are compared, so earlier lines (such as status notes) do not matter;
    // the transcript is then cleared for the test's own lines.
    return lines.size() >= 2 && Lines(lines.end() - 2, lines.end()) == opening;
  })) << "the opening of an old peer";
  form->Memo2->Lines()->Clear();
}

void ChatWindowTest::Send(const std::string& Text, TShiftState Shift) {
  form->Edit1->SetText("");
  tk::TypeText(form->Edit1, Text);
  tk::KeyDown(form->Edit1, VK_RETURN, Shift);
}

Lines ChatWindowTest::Transcript() const {
  Lines lines;
  TStrings* memo = form->Memo2->Lines();
  for (int i = 0; i < memo->Count(); ++i) lines.push_back(memo->Strings(i));
  return lines;
}

std::string ChatWindowTest::Status() const {
  return form->StatusBar1->Panels(0)->Text();
}

bool ChatWindowTest::TranscriptHas(std::size_t Count, int TimeoutMs) {
  return Until([&] { return static_cast<std::size_t>(form->Memo2->Lines()->Count()) >= Count; },
               TimeoutMs);
}

bool ChatWindowTest::PeerHas(chatpeer::WirePeer& Peer, std::size_t Count) {
  return Until([&] {
    // Polling inside the condition lets the peer read while the window's events run in the same
    // wait.
    Peer.Poll();
    return Peer.Lines.size() >= Count;
  });
}

bool ChatWindowTest::PeerSeesClose(chatpeer::WirePeer& Peer) {
  return Until([&] {
    Peer.Poll();
    return Peer.Closed;
  });
}

std::vector<std::string> ChatWindowTest::ErrorBoxes() {
  std::vector<std::string> messages;
  for (const auto& box : tk::TakeErrorBoxes()) messages.push_back(box.message);
  return messages;
}

std::string ConnectedToNameOf(const char* Ip) {
  sockaddr_in address = chatpeer::AddressOf(Ip, 0);
  char name[NI_MAXHOST] = {};
  // NI_NAMEREQD makes the lookup fail when no name exists. The result then has an empty name, as
  // in "Connected to:  (old protocol)" with two spaces.
  if (getnameinfo(reinterpret_cast<sockaddr*>(&address), sizeof address, name, sizeof name, nullptr,
                  0, NI_NAMEREQD) != 0)
    return "Connected to:  (old protocol)";
  return std::string("Connected to: ") + name + " (old protocol)";
}
