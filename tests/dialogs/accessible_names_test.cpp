// What a screen reader tells of every control on the program's three windows, read through Qt's
// accessibility interface: each has a name in plain words, and the transcript says what it is.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chat/main.h"
#include "dialogs/about.h"
#include "dialogs/setup.h"
#include "toolkit/testing/testing.h"

namespace {

using Names = std::map<std::string, std::string>;  // component name to accessible name

// Reads the form's controls while it is shown, as a screen reader meets them.
std::vector<tk::AccessibleControl> Read(TForm& Form) {
  Form.Show();
  tk::ProcessEvents();
  auto controls = tk::AccessibleControls(&Form);
  Form.Hide();
  return controls;
}

// Every control is named in words of its own, not by its component name; those in Expected by
// exactly these words.
void ExpectNamed(TForm& Form, const Names& Expected, size_t AtLeast) {
  const auto controls = Read(Form);
  EXPECT_GE(controls.size(), AtLeast) << "the tree misses controls";
  Names seen;
  for (const auto& c : controls) {
    SCOPED_TRACE(Form.Name() + "." + c.control + " (" + c.role + ")");
    EXPECT_FALSE(c.name.empty()) << "no accessible name";
    EXPECT_NE(c.name, c.control) << "named by its component name";
    seen[c.control] = c.name;
  }
  for (const auto& [control, name] : Expected) {
    ASSERT_TRUE(seen.contains(control)) << control << " is not in the tree";
    EXPECT_EQ(seen[control], name) << control;
  }
}

class AccessibleNames : public testing::Test {
 protected:
  void SetUp() override { ChatForm = new TChatForm(Application); }
  void TearDown() override {
    delete ChatForm;
    ChatForm = nullptr;
    EXPECT_TRUE(tk::TakeErrorBoxes().empty());
  }
};

TEST_F(AccessibleNames, ChatWindow) {
  ExpectNamed(*ChatForm,
              {{"ChatForm", "Nuvak Beta1 - encrypted chat by Quorvane"},
               {"Memo2", "Transcript"},
               {"Edit1", "Message"},
               {"StatusBar1", "Status"}},
              5);
  for (const auto& c : Read(*ChatForm)) {
    if (c.control == "Memo2") {
      EXPECT_EQ(c.role, "EditableText");
      EXPECT_NE(c.description.find("conversation"), std::string::npos) << c.description;
    }
  }
}

TEST_F(AccessibleNames, SetupDialogBothTabs) {
  Tsetupform dialog(Application);
  ExpectNamed(dialog,
              {{"snick", "Nick"},
               {"sport", "Port"},
               {"spasswd", "Password"},
               {"shost", "Host or IP address"},
               {"Button2", "Listen"},
               {"nick", "Nick"},
               {"host", "Host or IP address"},
               {"port", "Port"},
               {"passwd", "Password"},
               {"Button1", "Connect!"},
               {"Label3", "Password:"},
               {"CheckBox3", "Open the port on the router"}},
              23);
}

TEST_F(AccessibleNames, AboutBox) {
  Taboutform box(Application);
  ExpectNamed(box, {{"Memo1", "About Nuvak"}, {"Button1", "Done and done"}}, 3);
}

}  // namespace
