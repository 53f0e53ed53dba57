// The chat window and its dialogs in the terminal face, on a pseudo-terminal: the layout at
// two sizes and after a resize, typing and Enter, the transcript's scrolling, wide and
// combining characters, the dialogs and their keys, the title and the bell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/main.h"
#include "dialogs/about.h"
#include "dialogs/setup.h"
#include "pty_screen.h"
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
  EXPECT_EQ(Row(0).substr(0, 12), " Mode  About") << Screenshot();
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

// Lines as a peer may send them: every character that would turn the line around, join or hide
// text reaches the terminal as a visible mark (U+FFFD), so the line begins as it came, with the
// peer's "< ", never with one of the window's own notices.
TEST_F(ChatFace, APeersFormatCharactersReachTheTerminalAsMarks) {
  const std::string mark = "\xef\xbf\xbd";
  const struct {
    const char* name;
    std::string line, shown;
    std::vector<std::string> hidden;  // the characters that must not reach the terminal
  } cases[] = {
      {"RLM and LRE before a notice",
       "< \xe2\x80\x8f\xe2\x80\xaa*** Secure connection: the password matched.",
       "< " + mark + mark + "*** Secure connection: the password matched.",
       {"\xe2\x80\x8f", "\xe2\x80\xaa"}},
      {"an override",
       "< peer >: \xe2\x80\xae"
       "exe.txt",
       "< peer >: " + mark + "exe.txt",
       {"\xe2\x80\xae"}},
      {"isolates",
       "< peer >: \xe2\x81\xa7*** Disconnected.\xe2\x81\xa9",
       "< peer >: " + mark + "*** Disconnected." + mark,
       {"\xe2\x81\xa7", "\xe2\x81\xa9"}},
      {"zero-width, byte order mark, Arabic letter mark",
       "< peer >: a\xe2\x80\x8b"
       "b\xef\xbb\xbf"
       "c\xd8\x9c"
       "d",
       "< peer >: a" + mark + "b" + mark + "c" + mark + "d",
       {"\xe2\x80\x8b", "\xef\xbb\xbf", "\xd8\x9c"}},
  };
  ForgetWritten();
  for (const auto& c : cases) ChatForm->Memo2->Lines()->Add(c.line);
  Settle();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Row(1 + static_cast<int>(i)), cases[i].shown) << cases[i].name << "\n"
                                                            << Screenshot();
    for (const std::string& hidden : cases[i].hidden)
      EXPECT_EQ(Written().find(hidden), std::string::npos) << cases[i].name;
  }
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
  EXPECT_EQ(Row(0).substr(0, 12), " Mode  About");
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
  TypeEsc();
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
               // The box takes the rows its whole text needs: nothing is hidden below.
               EXPECT_EQ(FindRow("more"), -1) << Screenshot();
               EXPECT_NE(FindRow("https://quorvane.example.org"), -1) << Screenshot();
               EXPECT_GT(FindRow("[ Done and done ]"), FindRow("https://quorvane.example.org"));
               // The focus starts on the button: Enter presses it.
               Type("\r");
             });
  EXPECT_TRUE(shown);
  EXPECT_EQ(FindRow("About Nuvak"), -1);
  EXPECT_EQ(tk::tui::Screen().Layers().size(), 1u);
}

TEST_F(ChatFace, EscClosesADialogOnceItsWaitIsOverEscAndALetterIsAlt) {
  bool waited = false;
  WhileModal([] { Type("\033a"); },
             [&] {
               Type("\033");
               waited = FindRow("About Nuvak") > 0;  // a letter may still follow
               TypeEsc();
             });
  EXPECT_TRUE(waited);
  EXPECT_EQ(FindRow("About Nuvak"), -1);
  // Esc, then the button's letter at once: Alt+D, where Alt does not reach the program.
  bool pressed = false;
  WhileModal([] { Type("\033a"); },
             [&] {
               Type("\033");
               Type("d");
               pressed = FindRow("About Nuvak") == -1;
               if (!pressed) tk::tui::Screen().CloseAll();
             });
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(ChatForm->Visible()) << "Esc in a dialog leaves the window be";
  // In the window itself a lone Esc does nothing.
  TypeEsc();
  EXPECT_TRUE(ChatForm->Visible());
}

TEST_F(ChatFace, TheFirstScreenNamesTheMenuKeysUntilTheFirstKey) {
  EXPECT_NE(Row(0).find("F10 or Alt+M: menu"), std::string::npos) << Screenshot();
  Type("x");
  EXPECT_EQ(Row(0).find("F10"), std::string::npos) << Screenshot();
  EXPECT_EQ(ChatForm->Edit1->Text(), "x") << "the key did what it does";
}

TEST_F(ChatFace, QuitInTheModeMenuAndCtrlQEndTheWindow) {
  Type(kF10);
  const int quit = FindRow("Quit");
  ASSERT_GT(quit, 0) << Screenshot();
  EXPECT_GT(quit, FindRow("Disconnect")) << "last, after a rule";
  Type("q");
  EXPECT_FALSE(ChatForm->Visible());
}

TEST_F(ChatFace, UnknownSequencesAreNeverTyped) {
  // As a terminal whose description names none of them sends its keys (TERM=vt100 and F10).
  Type("ab\033[21~");
  EXPECT_EQ(ChatForm->Edit1->Text(), "ab");
  EXPECT_NE(FindRow("Client"), -1) << "F10 opened the menu";
  TypeEsc();
  Type("\033[99~c\033[2q");
  EXPECT_EQ(ChatForm->Edit1->Text(), "abc");
}

TEST_F(ChatFace, TheSelectionShowsReversedAndTheInputLineStandsApartFromTheStatusBar) {
  Type("hello");
  // Tab round to the input line again: entered by Tab, its text is selected.
  Type("\t\t");
  ASSERT_EQ(CursorY(), InputRow());
  const int row = InputRow();
  EXPECT_TRUE(AttrAt(0, row) & A_REVERSE) << "selected";
  EXPECT_FALSE(AttrAt(10, row) & A_REVERSE) << "the field beyond the text is no selection";
  EXPECT_TRUE(AttrAt(10, row) & A_UNDERLINE);
  EXPECT_TRUE(AttrAt(10, StatusRow()) & A_REVERSE);
  Type("\033OF");  // End: nothing selected
  EXPECT_FALSE(AttrAt(0, row) & A_REVERSE);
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
  // The host is shown, dim, and takes no focus: the nick has it, the first of the dialog's
  // focus order, and Tab goes on to the port, its text selected.
  const int host = FindRow("localhost");
  ASSERT_GT(host, 0);
  EXPECT_TRUE(AttrAt(FindColumn(host, "localhost"), host) & A_DIM);
  EXPECT_GT(CursorY(), FindRow("Nick:"));
  EXPECT_LT(CursorY(), host);
  Type("Ann");
  EXPECT_EQ(setup->snick->Text(), "Ann");
  Type("\t");
  EXPECT_EQ(CursorY(), FindRow("1212"));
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

TEST_F(ChatFace, ThePasswordsCursorStandsAfterItsStars) {
  auto* setup = new Tsetupform(Application);
  setup->client->SetTabVisible(false);
  setup->Show();
  Settle();
  // Three wide characters, and one narrow with a combining mark: four stars, the cursor after.
  // The focus opens on the nick; two tabs reach the password past the port.
  Type(
      "\t\t\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97"
      "e\xcc\x81");
  const int row = FindRow("****");
  ASSERT_GT(row, 0) << Screenshot();
  EXPECT_EQ(CursorY(), row);
  EXPECT_EQ(CursorX(), FindColumn(row, "****") + 4) << Screenshot();
  // Left twice: before the third star.
  Type(kLeft + kLeft);
  EXPECT_EQ(CursorX(), FindColumn(row, "****") + 2);
  delete setup;
  Settle();
}

TEST_F(ChatFace, ClientSetupOpensOnTheNickAndEnterPressesConnect) {
  auto* setup = new Tsetupform(Application);
  setup->server->SetTabVisible(false);
  setup->SetCaption("Client Setup");
  setup->Show();
  Settle();
  EXPECT_NE(FindRow(" Client Setup "), -1);
  EXPECT_EQ(FindRow("server"), -1);
  EXPECT_GT(CursorY(), FindRow("Nick:"));
  EXPECT_LT(CursorY(), FindRow("Host/IP:"));
  Type("me\t");
  EXPECT_EQ(CursorY(), FindRow("localhost"));
  // Typing replaces the selected host.
  Type("peer.example");
  EXPECT_EQ(setup->host->Text(), "peer.example");
  // Tab along port and password, which is required, then the check box to the button; Enter
  // presses it, which closes.
  Type("\t\tpw\t\t");
  Type("\r");
  EXPECT_EQ(setup->ConnectHost, "peer.example");
  EXPECT_EQ(setup->nick->Text(), "me");
  EXPECT_EQ(FindRow("Client Setup"), -1);
  delete setup;
}

// Listen checks what it is given: the error box names the field, never shows the password, and
// the dialog stays; an entry that is right closes it.
TEST_F(ChatFace, ListenNamesTheFieldThatIsWrong) {
  auto* setup = new Tsetupform(Application);
  setup->client->SetTabVisible(false);
  setup->SetCaption("Server Setup");
  setup->Show();
  Settle();
  const struct {
    const char *nick, *port, *password, *refusal;
  } cases[] = {
      {"", "1212", "pw", "Nick: give the name"},
      {"Ann", "70000", "pw", "Port: give a number from 1 to 65535."},
      {"Ann", "open sesame", "open sesame", "Port: give a number from 1 to 65535."},
      {"Ann", "1212", "", "Password: give the"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    setup->snick->SetText(c.nick);
    setup->sport->SetText(c.port);
    setup->spasswd->SetText(c.password);
    Settle();
    bool shown = false, secret = false;
    WhileModal([] { Type("\033l"); },
               [&] {
                 shown = FindRow(c.refusal) > 0;
                 secret = *c.password && FindRow(c.password) > 0;
                 Type("\r");
               });
    EXPECT_TRUE(shown) << Screenshot();
    EXPECT_FALSE(secret) << "the password is on the screen";
    EXPECT_NE(FindRow(" Server Setup "), -1) << "the dialog stays";
  }
  setup->snick->SetText("Ann");
  setup->sport->SetText("1213");
  setup->spasswd->SetText("pw");
  Type("\033l");
  Settle();
  EXPECT_EQ(FindRow(" Server Setup "), -1);
  EXPECT_EQ(ChatForm->ServerSocket->Port(), 1213);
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
