// A chat window per test, driven as its user drives it: menu commands, the setup dialog that each
// opens modally, typing and Enter in the input line. Peers of the test's own stand on the other
// end of real loopback connections.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "chat/main.h"
#include "tests/support/wire_peer.h"
#include "toolkit/testing/testing.h"

using Lines = std::vector<std::string>;

inline constexpr const char* kOldProtocolNote =
    "*** Old protocol: lines are weakly encrypted and can be changed on the way.";

class ChatWindowTest : public ::testing::Test {
 protected:
  // What the user does in one modal run: fill in and press the button, close, or look around.
  using DialogAnswer = std::function<void(TForm* Dialog)>;

  void SetUp() override;
  void TearDown() override;

  // Answers for the dialogs still to come, in the order they open.
  void Expect(DialogAnswer Answer) { FAnswers.push_back(std::move(Answer)); }
  // The Server Setup dialog: port, password and nick, then "&Listen".
  static DialogAnswer Listen(int Port, std::string Password, std::string Nick);
  // The Client Setup dialog: host, port, password and nick, then "&Connect!".
  static DialogAnswer Connect(std::string Host, int Port, std::string Password, std::string Nick);
  // Any dialog, closed from its title bar without pressing anything.
  static DialogAnswer CloseUntouched();
  // Runs Check while the dialog is open, then answers with Then.
  static DialogAnswer While(std::function<void(TForm*)> Check, DialogAnswer Then);

  // The Server item with a Server Setup dialog answered: the window listens on a free port.
  int StartListening(const std::string& Password, const std::string& Nick);
  // The Client item answered with a connection to Peer, which accepts it.
  void ConnectTo(chatpeer::WirePeer& Peer, int Port, const std::string& Password,
                 const std::string& Nick, const std::string& Host = "127.0.0.1");

  // Waits for the opening that an old peer gets: the note that the old wire was chosen and the
  // peer's join announcement. The opening tests look at them; for the rest, the transcript is
  // then emptied, so that each test sees its own lines.
  void Opened(chatpeer::WirePeer& Peer);

  // Types Text into the input line and presses Enter with the modifiers of Shift.
  void Send(const std::string& Text, TShiftState Shift = 0);

  Lines Transcript() const;
  std::string Status() const;
  // Waits until the transcript holds at least Count lines.
  bool TranscriptHas(std::size_t Count, int TimeoutMs = 5000);
  // Waits until Peer has opened at least Count lines.
  static bool PeerHas(chatpeer::WirePeer& Peer, std::size_t Count);
  static bool PeerSeesClose(chatpeer::WirePeer& Peer);
  // Waits for a condition on the window.
  static bool Until(const std::function<bool()>& Done, int TimeoutMs = 5000) {
    return tk::ProcessEventsUntil(Done, TimeoutMs);
  }

  // The error boxes shown so far; the fixture fails a test that leaves any unread.
  std::vector<std::string> ErrorBoxes();

  TChatForm* form = nullptr;
  std::vector<std::string> dialogCaptions;  // every modal run's title, in order

 private:
  void Answer(TForm* Dialog);
  std::deque<DialogAnswer> FAnswers;
};

// "Connected to: " and the name that a reverse lookup finds for Ip, or nothing when none is found.
std::string ConnectedToNameOf(const char* Ip);
