// The About box: its fixed text as stored and as shown, its window, and a new box for every
// showing that is gone once showaboutbox returns, however the box was closed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialog_frame.h"
#include "dialogs/about.h"
#include "toolkit/testing/testing.h"

namespace {

// The text of the box; several lines end with a blank and two have two blanks after a full
// stop. Line 12 is ours to word, so only its address is fixed (checked on its own).
const std::vector<std::string> kLines = {
    "Nuvak Beta 1, written by the Nuvak team at Quorvane",
    "",
    "Nuvak - What the hell is it?:",
    "The definition of Nuvak is encrypted Chat. Two new copies talk ",
    "over a secure channel; with an older copy only the weak old ",
    "protocol protects the lines.",
    "",
    "Information:",
    "This is just one of the many programs that Quorvane is ",
    "releasing.  This is however, the first program we are publicly ",
    "releasing for testing on our website.  This is just a beta so ",
    "",  // line 12, see above
    "",
    "Visit our website:",
    "https://quorvane.example.org",
};
constexpr size_t kReportLine = 11;

std::vector<std::string> StoredLines(TMemo* Memo) {
  std::vector<std::string> lines;
  for (int i = 0; i < Memo->Lines()->Count(); ++i) lines.push_back(Memo->Lines()->Strings(i));
  return lines;
}

void ExpectAboutText(const std::vector<std::string>& Got, const char* What) {
  ASSERT_EQ(Got.size(), kLines.size()) << What;
  for (size_t i = 0; i < kLines.size(); ++i) {
    if (i == kReportLine) {
      EXPECT_NE(Got[i].find("report"), std::string::npos) << What << ": " << Got[i];
      EXPECT_NE(Got[i].find("bugs@quorvane.example.org"), std::string::npos) << What;
    } else {
      EXPECT_EQ(Got[i], kLines[i]) << What << ", line " << i + 1;
    }
  }
}

class AboutBox : public testing::Test {
 protected:
  void TearDown() override {
    tk::SetModalHook(nullptr);
    EXPECT_TRUE(tk::TakeErrorBoxes().empty());
  }

  // Runs showaboutbox with Act inside its modal run; a box that Act left open is closed, so
  // that a fault fails the test instead of hanging it.
  int Show(const std::function<void(Taboutform&)>& Act, bool ExpectClosed = true) {
    int runs = 0;
    tk::SetModalHook([&](TForm* f) {
      ++runs;
      auto* box = dynamic_cast<Taboutform*>(f);
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(tk::IsModal(box));
      Act(*box);
      if (box->Visible()) {
        EXPECT_FALSE(ExpectClosed) << "the box stayed open";
        tk::CloseFromTitleBar(box);
      }
    });
    Taboutform::showaboutbox();
    tk::SetModalHook(nullptr);
    return runs;
  }
};

TEST_F(AboutBox, FifteenLinesAsStoredAndAsShown) {
  Show([](Taboutform& box) {
    ExpectAboutText(StoredLines(box.Memo1), "stored");
    ExpectAboutText(tk::ShownLines(box.Memo1), "shown");
    box.Close();
  });
}

TEST_F(AboutBox, Window) {
  Show([](Taboutform& box) {
    EXPECT_EQ(box.Caption(), "About Nuvak");
    const tk::Rect client = tk::ClientRect(&box);
    EXPECT_EQ(client.width, 307);
    EXPECT_EQ(client.height, 279);
    ExpectDialogFrame(box);
    EXPECT_EQ(box.Button1->Caption(), "&Done and done");
    EXPECT_TRUE(box.Memo1->ReadOnly());
    EXPECT_EQ(box.Memo1->ScrollBars(), ssNone);
    EXPECT_TRUE(box.Memo1->WordWrap());
    box.Close();
  });
}

// The text was written for the box: in the face that stands for its font, every line shows
// inside the box's 297 by 217 pixels and nothing lies beyond them to scroll to.
TEST_F(AboutBox, WholeTextShowsInsideTheBox) {
  Show([](Taboutform& box) {
    tk::ProcessEvents();
    EXPECT_EQ(tk::ShownFontFamily(box.Memo1), "FreeSans")
        << "the face for MS Sans Serif is missing: run scripts/install-deps.sh";
    const auto [text, view] = tk::MemoTextPlacement(box.Memo1);
    EXPECT_EQ(view.width, 297);
    EXPECT_EQ(view.height, 217);
    EXPECT_GE(text.left, view.left);
    EXPECT_GE(text.top, view.top);
    EXPECT_LE(text.left + text.width, view.left + view.width);
    EXPECT_LE(text.top + text.height, view.top + view.height)
        << "the last lines fall below the box";
    EXPECT_EQ(tk::MemoScroll(box.Memo1).maximum, 0) << "part of the text is out of view";
    box.Close();
  });
}

// The box opens with the focus on its button, so that Enter closes it at once.
TEST_F(AboutBox, OpensWithTheFocusOnItsButton) {
  Show([](Taboutform& box) {
    EXPECT_EQ(box.ActiveControl(), box.Button1);
    box.Close();
  });
}

// What protects a conversation is said as it is: the secure channel between new copies, the
// old protocol's weak encryption with older ones.
TEST_F(AboutBox, SaysWhatProtectsAConversation) {
  Show([](Taboutform& box) {
    std::string text;
    for (int i = 0; i < box.Memo1->Lines()->Count(); ++i) text += box.Memo1->Lines()->Strings(i);
    EXPECT_NE(text.find("secure channel"), std::string::npos) << text;
    EXPECT_NE(text.find("weak old protocol"), std::string::npos) << text;
    EXPECT_EQ(text.find("blowfish"), std::string::npos) << text;
    box.Close();
  });
}

TEST_F(AboutBox, CentredOnTheScreenAtEveryShowing) {
  for (int showing = 0; showing < 2; ++showing) {
    Show([&](Taboutform& box) {
      tk::ProcessEvents();
      const tk::Rect w = tk::WindowRect(&box);
      const tk::Rect s = tk::ScreenRect();
      EXPECT_LE(std::abs((w.left + w.width / 2) - (s.left + s.width / 2)), 1) << showing;
      EXPECT_LE(std::abs((w.top + w.height / 2) - (s.top + s.height / 2)), 1) << showing;
      box.Close();
    });
  }
}

TEST_F(AboutBox, TypingChangesNothing) {
  Show([](Taboutform& box) {
    tk::SetFocus(box.Memo1);
    tk::TypeText(box.Memo1, "typed over");
    tk::KeyDown(box.Memo1, VK_RETURN);
    tk::KeyDown(box.Memo1, 8);   // Backspace
    tk::KeyDown(box.Memo1, 46);  // Delete
    tk::KeyDown(box.Memo1, 'X', ssCtrl);
    tk::KeyDown(box.Memo1, 'V', ssCtrl);
    ExpectAboutText(StoredLines(box.Memo1), "stored after typing");
    ExpectAboutText(tk::ShownLines(box.Memo1), "shown after typing");
    box.Close();
  });
}

TEST_F(AboutBox, EveryWayOfClosingEndsTheRun) {
  const std::pair<const char*, std::function<void(Taboutform&)>> closers[] = {
      {"button", [](Taboutform& box) { tk::Click(box.Button1); }},
      {"title bar", [](Taboutform& box) { tk::CloseFromTitleBar(&box); }},
      {"Enter on the button",
       [](Taboutform& box) {
         tk::SetFocus(box.Button1);
         tk::KeyDown(box.Button1, VK_RETURN);
       }},
      {"Alt+D",
       [](Taboutform& box) {
         tk::KeyDown(&box, 'D', ssAlt);
         EXPECT_TRUE(tk::ProcessEventsUntil([&] { return !box.Visible(); }));
       }},
  };
  for (const auto& [how, close] : closers) {
    SCOPED_TRACE(how);
    EXPECT_EQ(Show(close), 1);
  }
}

TEST_F(AboutBox, EscapeClosesItAsTheCloseBoxDoes) {
  for (const bool onButton : {true, false}) {
    Show([&](Taboutform& box) {
      tk::SetFocus(onButton ? static_cast<TControl*>(box.Button1) : box.Memo1);
      tk::KeyDown(&box, VK_ESCAPE);
      tk::ProcessEvents();
      EXPECT_FALSE(box.Visible()) << onButton;
    });
  }
}

TEST_F(AboutBox, EachShowingMakesANewBoxAndFreesIt) {
  const int before = Application->ComponentCount();
  for (int showing = 0; showing < 2; ++showing) {
    Show([&](Taboutform& box) {
      EXPECT_EQ(Application->ComponentCount(), before + 1);
      EXPECT_EQ(box.Owner(), Application);
      ExpectAboutText(tk::ShownLines(box.Memo1), "shown");
      // What one showing does to its box must not reach the next.
      box.Memo1->Lines()->Add("left behind");
      tk::Click(box.Button1);
    });
    EXPECT_EQ(Application->ComponentCount(), before) << showing;
  }
}

}  // namespace
