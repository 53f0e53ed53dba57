// TPageControl and TTabSheet: captions, the shown tab, TabVisible. TStatusBar's panel.
#include <gtest/gtest.h>

#include <memory>

#include "base/sysutils.h"
#include "place.h"
#include "toolkit/comctrls.h"
#include "toolkit/forms.h"
#include "toolkit/stdctrls.h"
#include "toolkit/testing/testing.h"

namespace {

// Each test gets a fresh form holding one page control with two sheets. The server sheet is
// attached first and the client sheet second, and the client sheet starts as the shown page.
class Pages : public testing::Test {
 protected:
  // Sheets take their index in the order SetPageControl is called, so server is page 0 and client
  // page 1. SetActivePage comes last because it needs client already in the control.
  void SetUp() override {
    form = std::make_unique<TForm>(Application);
    pages = Place<TPageControl>(form.get(), form.get(), 7, 4, 177, 289);
    server = new TTabSheet(form.get());
    server->SetPageControl(pages);
    server->SetCaption("server");
    client = new TTabSheet(form.get());
    client->SetPageControl(pages);
    client->SetCaption("client");
    pages->SetActivePage(client);
  }

  // The fixture deletes only the form; the page control and both sheets are made with the form as
  // owner and are never deleted here.
  std::unique_ptr<TForm> form;
  TPageControl* pages = nullptr;
  TTabSheet* server = nullptr;
  TTabSheet* client = nullptr;
};

TEST_F(Pages, TabsInOrderWithTheDesignedOneShown) {
  ASSERT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->Pages(0), server);
  EXPECT_EQ(pages->Pages(1), client);
  EXPECT_EQ(server->PageIndex(), 0);
  EXPECT_EQ(client->Caption(), "client");
  EXPECT_EQ(pages->ActivePage(), client);
  // An index one past the last page throws EListError rather than giving back a null sheet.
  EXPECT_THROW(pages->Pages(2), EListError);
}

// One case: which sheets are hidden before the form shows, and which sheet must then be the active
// page.
struct Hiding {
  bool hideServer, hideClient;
  bool serverShown;  // else client
};

// Traced: hiding client (the shown sheet) makes server active; hiding server leaves client active;
// hiding neither keeps client, the page set before showing.
TEST_F(Pages, HidingTheShownTabBringsTheOtherForward) {
  const Hiding cases[] = {
      {false, true, true},   // server mode
      {true, false, false},  // client mode
      {false, false, false},
  };
  for (const auto& c : cases) {
    // Each pass starts from both tabs visible and client active, because the pass before may have
    // hidden a tab or moved the active page to server.
    server->SetTabVisible(true);
    client->SetTabVisible(true);
    pages->SetActivePage(client);
    if (c.hideServer) server->SetTabVisible(false);
    if (c.hideClient) client->SetTabVisible(false);
    form->Show();
    EXPECT_EQ(pages->ActivePage(), c.serverShown ? server : client);
    EXPECT_EQ(server->TabVisible(), !c.hideServer);
    EXPECT_EQ(client->TabVisible(), !c.hideClient);
    // Hiding here makes the next pass's Show a new showing of the form.
    form->Hide();
  }
}

// The edit is owned by the form but parented to the client sheet, and its bounds are relative to
// that sheet. Deleting it by hand takes it out of the sheet's controls, so the count drops back to
// 0.
TEST_F(Pages, ControlsOnASheetTakeItsPage) {
  auto* edit = new TEdit(form.get());
  edit->SetParent(client);
  edit->SetBounds(24, 80, 121, 21);
  EXPECT_EQ(edit->Parent(), client);
  EXPECT_EQ(client->ControlCount(), 1);
  EXPECT_EQ(edit->Left(), 24);
  EXPECT_EQ(edit->Top(), 80);
  EXPECT_EQ(edit->Width(), 121);
  delete edit;
  EXPECT_EQ(client->ControlCount(), 0);
}

// With a client area of 453 by 308 and a bar 17 high, showing the form puts the bar along the
// bottom edge: Top is 308 - 17 = 291, Left is 0 and Width is the full 453.
TEST(StatusBar, OnePanelAlongTheBottom) {
  TForm form(Application);
  form.SetClientWidth(453);
  form.SetClientHeight(308);
  auto* bar = new TStatusBar(&form);
  bar->SetParent(&form);
  bar->SetHeight(17);
  TStatusPanel* panel = bar->AddPanel();
  panel->SetWidth(50);
  EXPECT_EQ(bar->PanelCount(), 1);
  EXPECT_EQ(bar->Panels(0), panel);
  // With a single panel, index 1 is out of range and throws.
  EXPECT_THROW(bar->Panels(1), EListError);
  panel->SetText("Connected to: 127.0.0.1");
  EXPECT_EQ(bar->Panels(0)->Text(), "Connected to: 127.0.0.1");
  EXPECT_EQ(panel->Width(), 50);
  form.Show();
  // The bar's place is checked only after pending events have run, once the form has been shown.
  tk::ProcessEvents();
  EXPECT_EQ(bar->Top(), 308 - 17);
  EXPECT_EQ(bar->Left(), 0);
  EXPECT_EQ(bar->Width(), 453);
  EXPECT_EQ(bar->Height(), 17);
}

}  // namespace

namespace {

// As the setup dialogs: an edit on the form, a page with one tab shown that holds more edits,
// a button after it. Tab goes along the core's order into the page and never onto its tab bar.
TEST_F(Pages, TabGoesFromTheFormIntoTheShownPageAndRound) {
  // The nick edit gets tab order 0 and the page control 1, so Tab goes from nick into the page
  // before it reaches the button. The edit on the server sheet sits on a hidden tab and must never
  // take focus.
  auto* nick = Place<TEdit>(form.get(), form.get(), 0, 300, 100, 21);
  nick->SetTabOrder(0);
  pages->SetTabOrder(1);
  auto* host = Place<TEdit>(form.get(), client, 8, 8, 100, 21);
  auto* port = Place<TEdit>(form.get(), client, 8, 40, 100, 21);
  Place<TEdit>(form.get(), server, 8, 8, 100, 21);  // on the hidden page
  auto* button = Place<TButton>(form.get(), form.get(), 0, 330, 100, 25);
  server->SetTabVisible(false);
  // The active control is set before Show, so the form opens on port rather than on its first
  // control in tab order.
  form->SetActiveControl(port);
  form->Show();
  tk::ProcessEvents();
  EXPECT_EQ(tk::FocusedControl(), port) << "the form opens on its active control";
  tk::SetFocus(nick);
  // Traced from nick, five Tabs land on host (into the client page, skipping its tab bar), port,
  // button, nick after wrapping round, then host again.
  const std::vector<TControl*> forward{host, port, button, nick, host};
  for (TControl* expected : forward) {
    tk::KeyDown(tk::FocusedControl(), 9);
    EXPECT_EQ(tk::FocusedControl(), expected) << expected->Name();
  }
  tk::TypeText(host, "example");
  // Typing into host does not change the order. Shift+Tab from host goes back to nick, and a
  // second Shift+Tab wraps round to button.
  tk::KeyDown(tk::FocusedControl(), 9, ssShift);
  EXPECT_EQ(tk::FocusedControl(), nick);
  tk::KeyDown(tk::FocusedControl(), 9, ssShift);
  EXPECT_EQ(tk::FocusedControl(), button);
  // With both tabs shown the tab bar is a stop of its own, as its arrows then choose.
  server->SetTabVisible(true);
  tk::SetFocus(nick);
  tk::KeyDown(nick, 9);
  // Once two tabs are visible, Tab from nick stops on the page control itself before any edit
  // inside it.
  EXPECT_EQ(tk::FocusedControl(), pages);
  form->Hide();
}

}  // namespace
