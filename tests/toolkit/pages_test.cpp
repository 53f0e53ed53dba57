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

class Pages : public testing::Test {
 protected:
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
  EXPECT_THROW(pages->Pages(2), EListError);
}

struct Hiding {
  bool hideServer, hideClient;
  bool serverShown;  // else client
};

TEST_F(Pages, HidingTheShownTabBringsTheOtherForward) {
  const Hiding cases[] = {
      {false, true, true},   // server mode
      {true, false, false},  // client mode
      {false, false, false},
  };
  for (const auto& c : cases) {
    server->SetTabVisible(true);
    client->SetTabVisible(true);
    pages->SetActivePage(client);
    if (c.hideServer) server->SetTabVisible(false);
    if (c.hideClient) client->SetTabVisible(false);
    form->Show();
    EXPECT_EQ(pages->ActivePage(), c.serverShown ? server : client);
    EXPECT_EQ(server->TabVisible(), !c.hideServer);
    EXPECT_EQ(client->TabVisible(), !c.hideClient);
    form->Hide();
  }
}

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
  EXPECT_THROW(bar->Panels(1), EListError);
  panel->SetText("Connected to: 127.0.0.1");
  EXPECT_EQ(bar->Panels(0)->Text(), "Connected to: 127.0.0.1");
  EXPECT_EQ(panel->Width(), 50);
  form.Show();
  tk::ProcessEvents();
  EXPECT_EQ(bar->Top(), 308 - 17);
  EXPECT_EQ(bar->Left(), 0);
  EXPECT_EQ(bar->Width(), 453);
  EXPECT_EQ(bar->Height(), 17);
}

}  // namespace
