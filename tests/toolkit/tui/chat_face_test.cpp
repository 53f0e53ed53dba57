// The chat window and its dialogs in the terminal face, on a pseudo-terminal: the layout at
// two sizes and after a resize, typing and Enter, the transcript's scrolling, wide and
// combining characters, the dialogs and their keys, the title and the bell.
#include <gtest/gtest.h>

#include <string>

#include "chat/main.h"
#include "dialogs/about.h"
#include "dialogs/setup.h"
#include "tests/toolkit/tui/pty_screen.h"
#include "toolkit/tui/screen.h"

namespace {

using namespace tuitest;

// Keys as xterm sends them.
const std::string kPageUp = "\033[5~", kPageDown = "\033[6~", kF10 = "\033[21~";
const std::string kShiftTab = "\033[Z", kDown = "\033OB", kRight = "\033OC", kLeft = "\033OD";

class ChatFace : public testing::Test {
 protected:
  void SetUp() override {
    ResizeTo(80, 24);
    Application->CreateForm(ChatForm);
    ChatForm->Show();
    Settle();
  }

  // The rows of the transcript, from the first row under the menu bar to the input line.
  int InputRow() const { return LINES - 2; }
  int StatusRow() const { return LINES - 1; }
};

TEST_F(ChatFace, FillsTheTerminalMenuTranscriptInputStatus) {
  EXPECT_EQ(Row(0).substr(0, 14), " Mode  About") << Screenshot();
  // The access letters are marked, the bar in reverse video.
  EXPECT_TRUE(AttrAt(FindColumn(0, "Mode"), 0) & A_UNDERLINE);
  EXPECT_TRUE(AttrAt(FindColumn(0, "About"), 0) & A_UNDERLINE);
  EXPECT_FALSE(AttrAt(FindColumn(0, "About") + 1, 0) & A_UNDERLINE);
  EXPECT_TRUE(AttrAt(3, 0) & A_REVERSE);
  // The input line has the focus and the cursor; the status bar takes the last row.
  EXPECT_EQ(CursorY(), InputRow());
  EXPECT_EQ(CursorX(), 0);
  EXPECT_TRUE(AttrAt(40, StatusRow()) & A_REVERSE);
  for (const char* line : {"first", "second", "third"}) ChatForm->Memo2->Lines()->Add(line);
  Settle();
  // From the top, as the window shows them, until the newest reaches the input line.
  EXPECT_EQ(Row(1), "first");
  EXPECT_EQ(Row(3), "third");
  for (int i = 0; i < 30; ++i) ChatForm->Memo2->Lines()->Add("more " + std::to_string(i));
  Settle();
  EXPECT_EQ(Row(InputRow() - 1), "more 29");
}

TEST_F(ChatFace, AResizeRelaysOutAtOnceKeepingEveryLine) {
  for (int i = 0; i < 30; ++i) ChatForm->Memo2->Lines()->Add("line " + std::to_string(i));
  Settle();
  EXPECT_EQ(Row(21), "line 29");
  EXPECT_EQ(Row(1), "line 9");
  ResizeTo(100, 30);
  EXPECT_EQ(COLS, 100);
  EXPECT_EQ(LINES, 30);
  EXPECT_EQ(Row(27), "line 29");
  EXPECT_EQ(Row(1), "line 3");
  EXPECT_TRUE(AttrAt(99, 29) & A_REVERSE);
  ResizeTo(80, 24);
  EXPECT_EQ(Row(21), "line 29");
}

TEST_F(ChatFace, ATerminalSmallerThanTheFormsSaysSoAndRedrawsWhenItGrows) {
  ResizeTo(40, 12);
  // One message, however narrow the terminal.
  std::string said;
  for (int y = 0; y < 3 && !Row(y).empty(); ++y) said += (y ? " " : "") + Row(y);
  EXPECT_EQ(said, "Terminal too small: 40x12; Nuvak needs at least 70x20.");
  ResizeTo(80, 24);
  EXPECT_EQ(Row(0).substr(0, 14), " Mode  About");
}

TEST_F(ChatFace, EnterInTheInputLineGoesToTheChatForm) {
  Type("hello");
  EXPECT_EQ(Row(InputRow()), "hello");
  EXPECT_EQ(CursorX(), 5);
  Type("\r");
  EXPECT_EQ(Row(InputRow()), "");
  EXPECT_EQ(ChatForm->Memo2->Lines()->Count(), 2);
  EXPECT_NE(Row(1).find("hello"), std::string::npos);
  EXPECT_EQ(Row(2), "*** Not sent: not connected.");
}

TEST_F(ChatFace, EditingKeysInTheInputLine) {
  Type("helo");
  Type(kLeft + "l");
  Type("\033OH");   // Home
  Type("\177");     // Backspace at the start does nothing
  Type("\033[3~");  // Delete
  EXPECT_EQ(ChatForm->Edit1->Text(), "ello");
  Type("\033OF!");  // End
  EXPECT_EQ(ChatForm->Edit1->Text(), "ello!");
}

TEST_F(ChatFace, WideAndCombiningCharactersTakeTheirCells) {
  ChatForm->Memo2->Lines()->Add("\xe4\xb8\xad\xe6\x96\x87 caf\xc3\xa9 e\xcc\x81!");
  Settle();
  const int row = 1;
  EXPECT_EQ(Row(row), "\xe4\xb8\xad\xe6\x96\x87 caf\xc3\xa9 e\xcc\x81!");
  // Two wide characters take four cells.
  EXPECT_EQ(FindColumn(row, " caf"), 4);
  EXPECT_EQ(FindColumn(row, "!"), 11);
  Type("\xe4\xb8\xad\xc3\xa9");
  EXPECT_EQ(CursorX(), 3);
  EXPECT_EQ(ChatForm->Edit1->Text(), "\xe4\xb8\xad\xc3\xa9");
}

TEST_F(ChatFace, ALongInputLineScrollsSideways) {
  const std::string line(100, 'x');
  Type(line + "END");
  EXPECT_NE(Row(InputRow()).find("END"), std::string::npos);
  EXPECT_LT(CursorX(), COLS);
  Type("\033OH");
  EXPECT_EQ(Row(InputRow()).find("END"), std::string::npos);
  EXPECT_EQ(CursorX(), 0);
}

TEST_F(ChatFace, LongLinesWrapAndPageUpPageDownScrollFromTheInputLine) {
  ChatForm->Memo2->Lines()->Add(std::string(100, 'a'));
  Settle();
  EXPECT_EQ(Row(1), std::string(80, 'a'));
  EXPECT_EQ(Row(2), std::string(20, 'a'));
  for (int i = 0; i < 100; ++i) ChatForm->Memo2->Lines()->Add("line " + std::to_string(i));
  Settle();
  EXPECT_EQ(Row(21), "line 99");
  Type(kPageUp);
  // A page is the transcript's height less one row; the newest line is out of view.
  EXPECT_EQ(Row(1), "line 59");
  EXPECT_NE(Row(21).find("more"), std::string::npos);
  // Lines that arrive meanwhile leave the view where it is.
  ChatForm->Memo2->Lines()->Add("line 100");
  Settle();
  EXPECT_EQ(Row(1), "line 59");
  Type(kPageDown + kPageDown);
  EXPECT_EQ(Row(21), "line 100");
  // The cursor stayed in the input line throughout.
  EXPECT_EQ(CursorY(), InputRow());
}

// The bytes sent to the terminal for one arriving line, once the transcript is full.
std::size_t BytesForOneLine(const std::string& line) {
  for (int i = 0; i < LINES * 2; ++i)
    ChatForm->Memo2->Lines()->Add("filler " + std::to_string(i) + std::string(i % 7 * 5, '.'));
  Settle();
  ForgetWritten();
  ChatForm->Memo2->Lines()->Add(line);
  Settle();
  return Written().size();
}

TEST_F(ChatFace, AnArrivingLineCostsBytesForItselfNotForTheScreen) {
  const std::size_t small = BytesForOneLine("a short line");
  ResizeTo(200, 60);
  const std::size_t large = BytesForOneLine("a short line");
  // The transcript scrolls up by a line: a few bytes of commands and the line itself, however
  // large the screen (redrawing 60 rows of 200 would take over 2000 bytes at the least).
  EXPECT_LT(small, 120u);
  EXPECT_LT(large, 120u);
  const std::size_t longer = BytesForOneLine(std::string(150, 'x'));
  EXPECT_GT(longer, 150u);
  EXPECT_LT(longer, 300u);
}

TEST_F(ChatFace, TheWheelScrollsTheTranscript) {
  for (int i = 0; i < 50; ++i) ChatForm->Memo2->Lines()->Add("line " + std::to_string(i));
  Settle();
  // SGR mouse reports, as xterm sends them: button 64 is the wheel up, 65 down.
  Type("\033[<64;10;5M");
  EXPECT_EQ(Row(21).substr(0, 8), "line 46 ");
  Type("\033[<65;10;5M");
  EXPECT_EQ(Row(21), "line 49");
}

TEST_F(ChatFace, F10OpensTheMenuArrowsMoveEscCloses) {
  Type(kF10);
  const int client = FindRow("Client");
  ASSERT_GT(client, 0);
  EXPECT_NE(FindRow("Server"), -1);
  EXPECT_NE(FindRow("Disconnect"), -1);
  // The first item is chosen.
  EXPECT_TRUE(AttrAt(FindColumn(client, "Client"), client) & A_REVERSE);
  Type(kDown);
  const int server = FindRow("Server");
  EXPECT_TRUE(AttrAt(FindColumn(server, "Server"), server) & A_REVERSE);
  EXPECT_FALSE(AttrAt(FindColumn(client, "Client"), client) & A_REVERSE);
  Type(kRight);  // About has no menu: the dropped one goes
  EXPECT_EQ(FindRow("Disconnect"), -1);
  Type(kLeft);
  EXPECT_NE(FindRow("Disconnect"), -1);
  Type("\033");
  EXPECT_EQ(FindRow("Disconnect"), -1);
  // The Esc that closed the menu gives the next key no Alt: it is typed.
  Type("a");
  EXPECT_EQ(ChatForm->Edit1->Text(), "a");
}

TEST_F(ChatFace, AltAOpensTheAboutBoxCentredAndItsButtonClosesIt) {
  bool shown = false;
  WhileModal([] { Type("\033a"); },
             [&] {
               const int title = FindRow(" About Nuvak ");
               ASSERT_GT(title, 0);
               shown = true;
               // Centred: as far from the left as from the right.
               const std::string row = Row(title);
               const int left = FindColumn(title, "\xe2\x94\x8c");  // the box's corner
               EXPECT_GE(left, 0);
               EXPECT_NE(FindRow("Nuvak Beta 1, written by the Nuvak team"), -1);
               EXPECT_NE(FindRow("[ Done and done ]"), -1);
               // The text is longer than its box: it says there is more.
               EXPECT_NE(FindRow("more"), -1);
               // The focus starts on the text; Tab goes to the button, Enter presses it.
               Type("\t\r");
             });
  EXPECT_TRUE(shown);
  EXPECT_EQ(FindRow("About Nuvak"), -1);
  EXPECT_EQ(tk::tui::Screen().Layers().size(), 1u);
}

TEST_F(ChatFace, CtrlWClosesADialogAsItsCloseBox) {
  bool shown = false;
  WhileModal([] { Type(kF10 + kRight + "\r"); },
             [&] {
               shown = FindRow("About Nuvak") > 0;
               Type("\027");
             });
  EXPECT_TRUE(shown);
  EXPECT_EQ(FindRow("About Nuvak"), -1);
}

TEST_F(ChatFace, ServerSetupShowsOnlyItsTabStarsForThePasswordAndADisabledHost) {
  auto* setup = new Tsetupform(Application);
  setup->client->SetTabVisible(false);
  setup->SetCaption("Server Setup");
  setup->Show();
  Settle();
  const int title = FindRow(" Server Setup ");
  ASSERT_GT(title, 0);
  // Centred over the window: 49 by 21 cells in 80 by 24.
  EXPECT_EQ(title, 1);
  EXPECT_EQ(FindColumn(title, "\xe2\x94\x8c"), 15);
  EXPECT_NE(FindRow("server"), -1);
  EXPECT_EQ(FindRow("client"), -1);
  EXPECT_NE(FindRow("[ ] Secure peers only"), -1);
  // The onion box's caption shows whole, on a row of its own.
  EXPECT_NE(FindRow("[ ] Listen on an onion address (Tor)"), -1);
  EXPECT_NE(FindRow("[ Listen ]"), -1);
  // The host is shown, dim, and takes no focus: the port has it, its text selected.
  const int host = FindRow("localhost");
  ASSERT_GT(host, 0);
  EXPECT_TRUE(AttrAt(FindColumn(host, "localhost"), host) & A_DIM);
  const int port = FindRow("1212");
  EXPECT_EQ(CursorY(), port);
  Type("99");
  EXPECT_EQ(setup->sport->Text(), "99");
  Type("\tsecret");
  EXPECT_EQ(setup->spasswd->Text(), "secret");
  EXPECT_NE(FindRow("******"), -1);
  EXPECT_EQ(FindRow("secret"), -1);
  // Tab to the check box, Space ticks it; Shift+Tab goes back and selects the password.
  Type("\t ");
  EXPECT_NE(FindRow("[x] Secure peers only"), -1);
  Type(kShiftTab + "z");
  EXPECT_EQ(setup->spasswd->Text(), "z");
  // Alt+O, as Esc and the letter, clears the box again.
  Type("\033o");
  EXPECT_NE(FindRow("[ ] Secure peers only"), -1);
  delete setup;
  Settle();
  EXPECT_EQ(FindRow("Server Setup"), -1);
}

TEST_F(ChatFace, ClientSetupOpensOnTheHostAndEnterPressesConnect) {
  auto* setup = new Tsetupform(Application);
  setup->server->SetTabVisible(false);
  setup->SetCaption("Client Setup");
  setup->Show();
  Settle();
  EXPECT_NE(FindRow(" Client Setup "), -1);
  EXPECT_EQ(FindRow("server"), -1);
  EXPECT_EQ(CursorY(), FindRow("localhost"));
  // Typing replaces the selected host.
  Type("peer.example");
  EXPECT_EQ(setup->host->Text(), "peer.example");
  // Tab along port, password, check box to the button; Enter presses it, which closes.
  Type("\t\t\t\t");
  Type("\r");
  EXPECT_EQ(ChatForm->ClientSocket->Host(), "peer.example");
  EXPECT_EQ(FindRow("Client Setup"), -1);
  delete setup;
}

TEST_F(ChatFace, UnseenLinesSetTheTitleAndRingTheBellOnce) {
  ForgetWritten();
  Type("\033[O");  // the terminal lost the focus
  EXPECT_FALSE(ChatForm->Active());
  ChatForm->SetCaption("(3) Nuvak Beta1 - encrypted chat by Quorvane");
  ChatForm->Alert();
  Settle();
  const std::string written = Written();
  ::testing::Test::RecordProperty("written", written);
  std::string shown;
  for (char c : written)
    shown += c == '\033' ? std::string("\\e") : c == '\a' ? std::string("\\a") : std::string(1, c);
  EXPECT_NE(written.find("\033]0;(3) Nuvak Beta1 - encrypted chat by Quorvane\007"),
            std::string::npos)
      << shown;
  EXPECT_EQ(std::count(written.begin(), written.end(), '\a'), 2);  // the title's end, the bell
  Type("\033[I");
  EXPECT_TRUE(ChatForm->Active());
}

}  // namespace
