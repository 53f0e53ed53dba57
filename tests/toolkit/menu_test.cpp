// TMainMenu and TMenuItem: submenu, separator, a command on the bar itself, a check mark that
// only the handler changes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/sysutils.h"
#include "toolkit/forms.h"
#include "toolkit/menus.h"
#include "toolkit/testing/testing.h"

namespace {

// Each test gets a shown form whose menu bar has two entries. Mode opens a submenu of Client,
// Server, a separator and Disconnect; About is a command on the bar itself.
class Menu : public testing::Test {
 protected:
  // Makes an item owned by the form whose OnClick records its sender in chosen, so a test sees
  // which items ran and in what order.
  TMenuItem* Item(const char* caption) {
    auto* item = new TMenuItem(form.get());
    item->SetCaption(caption);
    item->OnClick = [this](TObject* sender) { chosen.push_back(static_cast<TMenuItem*>(sender)); };
    return item;
  }

  void SetUp() override {
    form = std::make_unique<TForm>(Application);
    menu = new TMainMenu(form.get());
    mode = Item("&Mode");
    client = Item("&Client");
    server = Item("&Server");
    separator = Item("-");
    disconnect = Item("&Disconnect");
    about = Item("&About");
    menu->Items()->Add(mode);
    mode->Add(client);
    mode->Add(server);
    mode->Add(separator);
    mode->Add(disconnect);
    menu->Items()->Add(about);
    form->SetMenu(menu);
    form->Show();
  }

  std::unique_ptr<TForm> form;
  TMainMenu* menu = nullptr;
  TMenuItem *mode, *client, *server, *separator, *disconnect, *about;
  std::vector<TMenuItem*> chosen;
};

// Items(i) returns the i-th child. Mode has 4 children at indices 0 to 3, so index 4 throws
// EListError.
TEST_F(Menu, StructureReadsBack) {
  EXPECT_EQ(form->Menu(), menu);
  ASSERT_EQ(menu->Items()->Count(), 2);
  EXPECT_EQ(menu->Items()->Items(0), mode);
  EXPECT_EQ(menu->Items()->Items(1), about);
  ASSERT_EQ(mode->Count(), 4);
  EXPECT_EQ(mode->Items(2), separator);
  EXPECT_EQ(separator->Parent(), mode);
  EXPECT_THROW(mode->Items(4), EListError);
}

// An item captioned "-" is shown as a separator. Other captions keep their & marker in the shown
// text.
TEST_F(Menu, ASeparatorIsALineWithNoTextBesideIt) {
  const tk::ShownMenuItem line = tk::ShownItem(separator);
  EXPECT_TRUE(line.separator);
  EXPECT_EQ(line.text, "") << "a style draws a separator's text beside its line";
  EXPECT_FALSE(tk::ShownItem(client).separator);
  EXPECT_EQ(tk::ShownItem(client).text, "&Client");
}

TEST_F(Menu, ChoosingRunsOnClickWithTheItemAsSender) {
  tk::ChooseMenuItem(client);
  tk::ChooseMenuItem(about);
  tk::ChooseMenuItem(disconnect);
  EXPECT_EQ(chosen, (std::vector<TMenuItem*>{client, about, disconnect}));
}

// Choosing an item only runs OnClick. Checked changes just when the handler sets it, and here the
// handler flips it on each choice.
TEST_F(Menu, CheckMarkChangesOnlyByTheHandler) {
  EXPECT_FALSE(server->Checked());
  tk::ChooseMenuItem(server);
  EXPECT_FALSE(server->Checked()) << "choosing alone does not toggle";
  server->OnClick = [this](TObject*) { server->SetChecked(!server->Checked()); };
  tk::ChooseMenuItem(server);
  EXPECT_TRUE(server->Checked());
  tk::ChooseMenuItem(server);
  EXPECT_FALSE(server->Checked());
}

// Alt+A reaches the bar item whose caption marks A. About has no submenu, so its OnClick runs
// directly.
TEST_F(Menu, AccessKeyOnTheBarRunsTheCommand) {
  tk::KeyDown(form.get(), 'A', ssAlt);
  tk::ProcessEvents();
  EXPECT_EQ(chosen, (std::vector<TMenuItem*>{about}));
}

TEST_F(Menu, DisabledItemIsNotChosen) {
  client->SetEnabled(false);
  tk::ChooseMenuItem(client);
  EXPECT_TRUE(chosen.empty());
}

// Deleting Server shrinks Mode to 3 items. Deleting Mode detaches its remaining children and
// removes it from the bar, and deleting the menu clears form->Menu(). About, owned by the form,
// still runs its handler afterwards.
TEST_F(Menu, FreeingItemsInAnyOrderIsSafe) {
  delete server;
  EXPECT_EQ(mode->Count(), 3);
  delete mode;
  EXPECT_EQ(menu->Items()->Count(), 1);
  EXPECT_EQ(client->Parent(), nullptr);
  delete menu;
  EXPECT_EQ(form->Menu(), nullptr);
  tk::ChooseMenuItem(about);
  EXPECT_EQ(chosen, (std::vector<TMenuItem*>{about}));
}

}  // namespace
