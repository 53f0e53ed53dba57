// TEdit: OnKeyDown before the edit's own handling, with the key by reference; the password
// character; no length limit; typed text as UTF-8. TButton: access key, Enter only with focus.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "place.h"
#include "toolkit/forms.h"
#include "toolkit/stdctrls.h"
#include "toolkit/testing/testing.h"

namespace {

// A form owned by the test with two edits and a button; each test starts with the focus in the
// first edit and the click counter at zero.
class Edit : public testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm>(Application);
    edit = Place<TEdit>(form.get(), form.get(), 0, 0, 200, 21);
    other = Place<TEdit>(form.get(), form.get(), 0, 30, 200, 21);
    button = Place<TButton>(form.get(), form.get(), 0, 60, 75, 25);
    // The & marks C as the button's access key, which AccessKeyPressesTheButton uses; the caption
    // keeps the &.
    button->SetCaption("&Connect!");
    button->OnClick = [this](TObject*) { ++clicks; };
    form->Show();
    tk::SetFocus(edit);
  }

  std::unique_ptr<TForm> form;
  TEdit* edit = nullptr;
  TEdit* other = nullptr;
  TButton* button = nullptr;
  int clicks = 0;
};

TEST_F(Edit, KeyDownComesBeforeTheEditHandlesTheKey) {
  std::vector<std::pair<TKey, std::string>> seen;
  edit->OnKeyDown = [&](TObject* sender, TKey& key, TShiftState) {
    EXPECT_EQ(sender, edit);
    seen.emplace_back(key, edit->Text());
  };
  tk::TypeText(edit, "ab1");
  // Each key code is the upper-case letter even for a lower-case character, and the handler sees
  // the text before that character is added.
  EXPECT_EQ(seen, (std::vector<std::pair<TKey, std::string>>{{'A', ""}, {'B', "a"}, {'1', "ab"}}));
  EXPECT_EQ(edit->Text(), "ab1");
}

struct KeyCase {
  TKey key;
  TShiftState shift;
};

TEST_F(Edit, KeyCodesAndShiftState) {
  const KeyCase cases[] = {
      {VK_RETURN, 0},
      {VK_RETURN, ssShift},
      {VK_RETURN, ssCtrl},
      {VK_RETURN, ssAlt},
      {VK_ESCAPE, 0},
      {'K', ssCtrl},  // Ctrl+Q is the program's own: it ends it
      {'7', 0},
      {8, 0},
      {46, ssCtrl | ssShift},
      {37, 0},
      {112, 0},
  };
  for (const auto& c : cases) {
    TKey got = 0;
    TShiftState gotShift = 0xFF;
    edit->OnKeyDown = [&](TObject*, TKey& key, TShiftState shift) {
      got = key;
      gotShift = shift;
    };
    tk::KeyDown(edit, c.key, c.shift);
    EXPECT_EQ(got, c.key);
    EXPECT_EQ(gotShift, c.shift) << c.key;
  }
}

TEST_F(Edit, KeySetToZeroKeepsItFromTheEdit) {
  edit->OnKeyDown = [](TObject*, TKey& key, TShiftState) {
    if (key == 'X') key = 0;
  };
  // Both x's arrive as key 'X' and are zeroed, so neither reaches the text.
  tk::TypeText(edit, "axbx");
  EXPECT_EQ(edit->Text(), "ab");
}

TEST_F(Edit, HandlerMayEmptyTheEditOnEnter) {
  std::vector<std::string> sent;
  edit->OnKeyDown = [&](TObject*, TKey& key, TShiftState) {
    if (key != VK_RETURN) return;
    sent.push_back(edit->Text());
    edit->SetText("");
  };
  tk::TypeText(edit, "hello");
  tk::KeyDown(edit, VK_RETURN);
  // Shift+Enter also reaches the handler, which now finds the text empty and sends "".
  tk::KeyDown(edit, VK_RETURN, ssShift);
  EXPECT_EQ(sent, (std::vector<std::string>{"hello", ""}));
  EXPECT_EQ(edit->Text(), "");
}

TEST_F(Edit, PasswordCharShowsOnePerCharacter) {
  edit->SetPasswordChar('*');
  tk::TypeText(edit, "s3cr\xC3\xA9t");
  EXPECT_EQ(edit->Text(), "s3cr\xC3\xA9t");
  // Six stars for seven bytes, because the two-byte UTF-8 sequence is one character.
  EXPECT_EQ(tk::ShownText(edit), "******");
  edit->SetPasswordChar(0);
  EXPECT_EQ(tk::ShownText(edit), "s3cr\xC3\xA9t");
}

TEST_F(Edit, HasNoLengthLimit) {
  const std::string longText(100000, 'x');
  edit->SetText(longText);
  EXPECT_EQ(edit->Text(), longText);
  tk::TypeText(edit, "y");
  EXPECT_EQ(edit->Text().size(), 100001u);
}

TEST_F(Edit, TypedTextIsUtf8AndSetBytesComeBackUnchanged) {
  tk::TypeText(edit, "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(edit->Text(), "\xC3\xA9\xE2\x82\xAC");
  other->SetText("\xE9t\xE9");  // Windows-1252 bytes
  // Set bytes are shown converted to UTF-8, while Text still returns them as they were set.
  EXPECT_EQ(tk::ShownText(other), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(other->Text(), "\xE9t\xE9");
}

TEST_F(Edit, DisabledEditTakesNoTypingNorKeyDown) {
  other->SetText("localhost");
  other->SetEnabled(false);
  int keys = 0;
  other->OnKeyDown = [&](TObject*, TKey&, TShiftState) { ++keys; };
  // A disabled edit neither takes the typing nor calls OnKeyDown.
  tk::TypeText(other, "x");
  EXPECT_EQ(other->Text(), "localhost");
  EXPECT_EQ(keys, 0);
  EXPECT_FALSE(other->Enabled());
}

TEST_F(Edit, EnterPressesOnlyTheFocusedButton) {
  // Enter in an edit clicks nothing, because there is no default button.
  tk::KeyDown(edit, VK_RETURN);
  EXPECT_EQ(clicks, 0) << "no default button";
  tk::SetFocus(button);
  tk::KeyDown(button, VK_RETURN);
  EXPECT_EQ(clicks, 1);
  tk::KeyDown(button, VK_ESCAPE);
  EXPECT_EQ(clicks, 1);
}

TEST_F(Edit, AccessKeyPressesTheButton) {
  // Alt with the access-key letter, sent to the form, not to the button.
  tk::KeyDown(form.get(), 'C', ssAlt);
  // The access key presses the button visibly, so the click follows a moment later.
  EXPECT_TRUE(tk::ProcessEventsUntil([this] { return clicks == 1; }));
  EXPECT_EQ(button->Caption(), "&Connect!");
}

TEST_F(Edit, DisabledButtonTakesNoClick) {
  button->SetEnabled(false);
  tk::Click(button);
  EXPECT_EQ(clicks, 0);
}

TEST_F(Edit, TabOrderDecidesWhereTabGoes) {
  // Placed as edit, other, button; ordered as button, other, edit.
  button->SetTabOrder(0);
  other->SetTabOrder(1);
  // Setting button to 0 and other to 1 pushes edit, placed first, to 2.
  EXPECT_EQ(edit->TabOrder(), 2);
  tk::SetFocus(button);
  tk::KeyDown(form.get(), 9);
  EXPECT_EQ(tk::FocusedControl(), other);
  tk::KeyDown(form.get(), 9);
  EXPECT_EQ(tk::FocusedControl(), edit);
  other->SetEnabled(false);
  tk::SetFocus(button);
  tk::KeyDown(form.get(), 9);
  // With other disabled, key 9 from button goes straight to edit.
  EXPECT_EQ(tk::FocusedControl(), edit) << "a disabled edit takes no focus";
}

TEST(Label, FitsItsText) {
  TForm form(Application);
  // Placed with no size: the label sizes itself to its caption and keeps its position.
  auto* label = Place<TLabel>(&form, &form, 8, 16, 0, 0);
  label->SetCaption("Nick:");
  const int shortWidth = label->Width();
  label->SetCaption("Password:");
  EXPECT_GT(shortWidth, 0);
  EXPECT_GT(label->Width(), shortWidth);
  EXPECT_GT(label->Height(), 0);
  EXPECT_EQ(label->Left(), 8);
  EXPECT_EQ(label->Top(), 16);
  // Labels take no focus, so they have no place in the tab order.
  EXPECT_EQ(label->TabOrder(), -1);
}

}  // namespace
