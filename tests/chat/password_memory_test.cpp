// No copy of the password outlives the Server Setup dialog in the window: after Listen, and after
// a second Listen with another password, the process's memory holds the password only once, in
// ChatPassword, as UTF-8, and never as UTF-16 (Qt's own strings) or UTF-32.
#include <string>

#include "base/sysutils.h"
#include "chat/chat_secrets.h"
#include "dialogs/setup.h"
#include "tests/support/chat_window_fixture.h"
#include "tests/support/password_copies.h"

namespace {

using passwordcopies::ExpectNoCopyOf;
using passwordcopies::ExpectOnlyChatPasswordHolds;
using passwordcopies::Unscrambled;

class PasswordMemoryTest : public ChatWindowTest {
 protected:
  // Mode > Server, the password typed key by key into its edit, then Listen.
  void ListenWith(const std::string& Password) {
    const int port = chatpeer::FreePort();
    Expect([&Password, port](TForm* Dialog) {
      auto* setup = dynamic_cast<Tsetupform*>(Dialog);
      ASSERT_NE(setup, nullptr);
      setup->snick->SetText("Ann");
      setup->sport->SetText(std::to_string(port));
      tk::TypeText(setup->spasswd, Password);
      tk::Click(setup->Button2);
    });
    tk::ChooseMenuItem(form->Server1);
    ASSERT_TRUE(form->ServerSocket->Active());
    tk::ProcessEvents();
  }
};

TEST_F(PasswordMemoryTest, OnlyChatPasswordHoldsItAfterEachListen) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's shadow memory is terabytes of readable mappings: a scan of the process's
  // memory would read them all, and its quarantine holds freed blocks that are not ours to wipe.
  GTEST_SKIP() << "no memory scan under AddressSanitizer";
#endif
  // Long enough that no chance match of its forms turns up anywhere else.
  std::string first = Unscrambled("Ifmmp!gspn!uif!xjoepx-!b!ijeefo!qbttxpse");
  std::string second = Unscrambled("B!tfdpoe!pof-!rvjuf!bopuifs!qbttxpse!uzqfe");

  ListenWith(first);
  ASSERT_EQ(ChatPassword, first);
  ExpectOnlyChatPasswordHolds(first);

  tk::ChooseMenuItem(form->Server1);  // stops listening
  ListenWith(second);
  ASSERT_EQ(ChatPassword, second);
  ExpectNoCopyOf(first, "the first password, after the second Listen");
  ExpectOnlyChatPasswordHolds(second);
  SecureClear(first);
  SecureClear(second);
}

}  // namespace
