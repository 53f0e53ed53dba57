// The window itself: its frame and menu, the About box, and the keys that send a line.
#include "dialogs/about.h"
#include "tests/support/chat_window_fixture.h"

namespace {

using chatpeer::WirePeer;

const std::string kPassword = "harbor lights";

using ChatWindowFormTest = ChatWindowTest;

TEST_F(ChatWindowFormTest, WindowSettings) {
  EXPECT_TRUE(form->Caption().starts_with("Nuvak Beta1")) << form->Caption();
  const tk::Rect client = tk::ClientRect(form);
  EXPECT_EQ(client.width, 453);
  EXPECT_EQ(client.height, 308);
  EXPECT_EQ(form->Left(), 221);
  EXPECT_EQ(form->Top(), 145);
  // It opens at its designed size, and grows.
  const tk::FrameHints frame = tk::Frame(form);
  EXPECT_TRUE(frame.minimise);
  EXPECT_TRUE(frame.maximise);
  EXPECT_TRUE(frame.close);
  EXPECT_TRUE(frame.resizable);
  EXPECT_EQ(form->Memo2->MaxLines(), 100000) << "a flood cannot exhaust memory";
}

TEST_F(ChatWindowFormTest, MenuBar) {
  struct Item {
    TMenuItem* item;
    const char* caption;
  };
  TMenuItem* bar = form->MainMenu->Items();
  ASSERT_EQ(bar->Count(), 2);
  ASSERT_EQ(form->mode->Count(), 6);
  const Item items[] = {
      {bar->Items(0), "&Mode"},          {bar->Items(1), "&About"},
      {form->mode->Items(0), "&Client"}, {form->mode->Items(1), "&Server"},
      {form->mode->Items(2), "-"},       {form->mode->Items(3), "&Disconnect"},
      {form->mode->Items(4), "-"},       {form->mode->Items(5), "&Quit"},
  };
  for (const Item& i : items) EXPECT_EQ(i.item->Caption(), i.caption);
  EXPECT_EQ(bar->Items(0), form->mode);
  EXPECT_EQ(bar->Items(1), form->About1);
  EXPECT_EQ(form->mode->Items(1), form->Server1);
  EXPECT_FALSE(form->Server1->Checked());
}

// The bar shows its items in one row in the face that stands for the platform's menu font, as
// high as the platform's bar (19 pixels) above the designed client area.
TEST_F(ChatWindowFormTest, MenuBarFitsAsDesigned) {
  form->Show();
  tk::ProcessEvents();
  EXPECT_EQ(tk::ShownFontFamily(form->MainMenu), "FreeSans")
      << "the face for MS Sans Serif is missing: run scripts/install-deps.sh";
  const tk::Rect client = tk::ClientRect(form);
  EXPECT_EQ(client.top, 19);
  const std::vector<tk::Rect> items = tk::MenuBarItemRects(form);
  ASSERT_EQ(items.size(), 2u);
  for (const tk::Rect& item : items) {
    EXPECT_EQ(item.top, items[0].top) << "one row";
    EXPECT_GE(item.top, 0);
    EXPECT_LE(item.top + item.height, client.top);
    EXPECT_LE(item.left + item.width, client.width);
  }
}

TEST_F(ChatWindowFormTest, StartsIdleAndEmpty) {
  EXPECT_FALSE(form->ServerSocket->Active());
  EXPECT_FALSE(form->ClientSocket->Active());
  EXPECT_FALSE(form->ServerMode);
  EXPECT_EQ(Transcript(), Lines{});
  EXPECT_EQ(form->Edit1->Text(), "");
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(form->ServerSocket->Port(), 1212);
  EXPECT_EQ(form->ClientSocket->Port(), 1212);
}

TEST_F(ChatWindowFormTest, AboutOpensAndCloses) {
  bool shown = false;
  Expect([&](TForm* Dialog) {
    auto* about = dynamic_cast<Taboutform*>(Dialog);
    ASSERT_NE(about, nullptr) << Dialog->Caption();
    shown = about->Visible();
    tk::Click(about->Button1);
  });
  tk::ChooseMenuItem(form->About1);
  EXPECT_TRUE(shown);
  EXPECT_EQ(dialogCaptions.size(), 1u);
  // The window goes on working afterwards.
  Send("after about");
  EXPECT_EQ(Transcript().front(), "<  >: after about");
}

// The transcript takes the room the window gains, the input line and the status bar keep to
// the bottom and take the width; the window never gets smaller than designed.
TEST_F(ChatWindowFormTest, TheWindowGrowsAndTheTranscriptTakesTheRoom) {
  form->Show();
  tk::ProcessEvents();
  EXPECT_EQ(tk::FocusedControl(), form->Edit1) << "it opens where typing goes";
  for (int i = 0; i < 200; ++i) form->Memo2->Lines()->Add("line " + std::to_string(i));
  tk::ProcessEvents();
  const std::size_t designedRows = tk::RowsInView(form->Memo2).size();
  EXPECT_GT(designedRows, 10u);
  struct Case {
    int width, height;
  };
  for (const Case c : {Case{700, 600}, Case{900, 308}, Case{453, 800}}) {
    tk::ResizeWindow(form, c.width, c.height);
    const tk::Rect client = tk::ClientRect(form);
    ASSERT_EQ(client.width, c.width);
    ASSERT_EQ(client.height, c.height);
    EXPECT_EQ(form->ClientWidth(), c.width);
    const int gained = c.height - 308;
    EXPECT_EQ(form->Memo2->Width(), c.width);
    EXPECT_EQ(form->Memo2->Height(), 263 + gained);
    EXPECT_EQ(form->Edit1->Top(), 265 + gained);
    EXPECT_EQ(form->Edit1->Width(), c.width - 4);
    EXPECT_EQ(form->StatusBar1->Top(), c.height - 17);
    EXPECT_EQ(form->StatusBar1->Width(), c.width);
    EXPECT_EQ(form->Bevel1->Width(), c.width);
    const std::size_t rows = tk::RowsInView(form->Memo2).size();
    if (gained > 0)
      EXPECT_GT(rows, designedRows + static_cast<std::size_t>(gained) / 20) << c.height;
    else
      EXPECT_EQ(rows, designedRows) << c.height;
    // The newest line stays in view at the bottom.
    EXPECT_EQ(tk::RowsInView(form->Memo2).back(), "line 199");
  }
  tk::ResizeWindow(form, 200, 100);
  EXPECT_EQ(tk::ClientRect(form).width, 453) << "the designed size is the least";
  EXPECT_EQ(tk::ClientRect(form).height, 308);
  EXPECT_EQ(form->Memo2->Height(), 263);
  EXPECT_EQ(tk::RowsInView(form->Memo2).size(), designedRows);
}

TEST_F(ChatWindowFormTest, EscClosesTheAboutBoxAndLeavesTheWindowBe) {
  bool closed = false;
  Expect([&](TForm* Dialog) {
    tk::KeyDown(Dialog, VK_ESCAPE);
    closed = !Dialog->Visible();
  });
  tk::ChooseMenuItem(form->About1);
  EXPECT_TRUE(closed);
  EXPECT_EQ(dialogCaptions.size(), 1u);
  EXPECT_TRUE(form->Visible()) << "Esc in a dialog leaves the window be";
  // In the window itself Esc is the input line's.
  tk::KeyDown(form->Edit1, VK_ESCAPE);
  EXPECT_TRUE(form->Visible());
}

TEST_F(ChatWindowFormTest, QuitAndCtrlQCloseTheWindowAsItsCloseBoxDoes) {
  form->Show();
  tk::ProcessEvents();
  tk::ChooseMenuItem(form->mode->Items(5));
  EXPECT_FALSE(form->Visible());
  form->Show();
  tk::ProcessEvents();
  tk::KeyDown(form->Edit1, 'Q', ssCtrl);
  EXPECT_FALSE(form->Visible());
  // From inside a dialog too: the dialog's run ends, then the window closes.
  form->Show();
  tk::ProcessEvents();
  bool dialogClosed = false;
  Expect([&](TForm* Dialog) {
    tk::KeyDown(Dialog, 'Q', ssCtrl);
    dialogClosed = !Dialog->Visible();
  });
  tk::ChooseMenuItem(form->About1);
  EXPECT_TRUE(dialogClosed);
  EXPECT_FALSE(form->Visible());
}

TEST_F(ChatWindowFormTest, PageUpAndPageDownScrollTheTranscriptFromTheInputLine) {
  form->Show();
  for (int i = 0; i < 200; ++i) form->Memo2->Lines()->Add("line " + std::to_string(i));
  tk::ProcessEvents();
  tk::SetFocus(form->Edit1);
  const tk::ScrollPosition end = tk::MemoScroll(form->Memo2);
  tk::KeyDown(form->Edit1, 33);  // PageUp
  const tk::ScrollPosition up = tk::MemoScroll(form->Memo2);
  EXPECT_LT(up.value, end.value);
  EXPECT_NE(tk::RowsInView(form->Memo2).back(), "line 199");
  EXPECT_EQ(tk::FocusedControl(), form->Edit1) << "the focus stays where typing goes";
  tk::KeyDown(form->Edit1, 34);  // PageDown
  EXPECT_EQ(tk::MemoScroll(form->Memo2).value, end.value);
  EXPECT_EQ(tk::RowsInView(form->Memo2).back(), "line 199");
}

// Enter with any modifier sends the line; other keys send nothing.
class EnterKeyTest : public ChatWindowTest {
 protected:
  void SetUp() override {
    ChatWindowTest::SetUp();
    const uint16_t port = peer.Listen();
    ConnectTo(peer, port, kPassword, "cli");
    ASSERT_TRUE(PeerHas(peer, 1));
  }
  WirePeer peer{kPassword};
};

TEST_F(EnterKeyTest, EveryEnterSendsTheLine) {
  struct Case {
    TShiftState shift;
    const char* text;
  };
  const Case cases[] = {
      {0, "plain"},
      {ssShift, "shifted"},
      {ssCtrl, "with control"},
      {ssShift | ssCtrl, "both"},
  };
  std::size_t expected = 1;
  for (const Case& c : cases) {
    Send(c.text, c.shift);
    ASSERT_TRUE(PeerHas(peer, ++expected)) << c.text;
    EXPECT_EQ(peer.Lines.back(), std::string("< cli >: ") + c.text);
    EXPECT_EQ(Transcript().back(), std::string("< cli >: ") + c.text);
    EXPECT_EQ(form->Edit1->Text(), "") << c.text;
  }
}

TEST_F(EnterKeyTest, AnEmptyLineSaysNothing) {
  tk::KeyDown(form->Edit1, VK_RETURN);
  tk::KeyDown(form->Edit1, VK_RETURN, ssShift);
  EXPECT_EQ(Transcript(), Lines{}) << "nothing shown";
  // The next line is the first message after the join announcement: nothing went before it.
  Send("now");
  ASSERT_TRUE(PeerHas(peer, 2));
  EXPECT_EQ(peer.Lines[1], "< cli >: now");
  EXPECT_EQ(Transcript(), Lines{"< cli >: now"});
}

TEST_F(EnterKeyTest, OtherKeysOnlyType) {
  tk::TypeText(form->Edit1, "half a line");
  tk::KeyDown(form->Edit1, VK_ESCAPE);
  EXPECT_EQ(form->Edit1->Text(), "half a line");
  // The next Enter is the first message after the join announcement.
  tk::KeyDown(form->Edit1, VK_RETURN);
  ASSERT_TRUE(PeerHas(peer, 2));
  EXPECT_EQ(peer.Lines[1], "< cli >: half a line");
  EXPECT_EQ(Transcript(), Lines{"< cli >: half a line"});
}

}  // namespace
