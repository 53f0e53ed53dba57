// No copy of the password outlives the Server Setup dialog in the terminal face: after Listen,
// and after a second Listen with another password, the process's memory holds the password only
// once, in ChatPassword, as UTF-8, and never as UTF-16 or UTF-32 (the line edit's characters).
#include <gtest/gtest.h>

#include <string>

#include "base/sysutils.h"
#include "chat/chat_secrets.h"
#include "chat/main.h"
#include "dialogs/setup.h"
#include "pty_screen.h"
#include "tests/support/password_copies.h"
#include "toolkit/tui/screen.h"

namespace {

using passwordcopies::ExpectNoCopyOf;
using passwordcopies::ExpectOnlyChatPasswordHolds;
using passwordcopies::Unscrambled;

using namespace tuitest;

std::string FreePortText() {
  // The port of a listener that the system picked and that was closed again.
  return std::to_string(40000 + (getpid() % 20000));
}

// Mode > Server, the nick and port set, the password typed key by key into its edit (the router's
// box cleared), and Listen by its access key.
void ListenWith(const std::string& Password) {
  WhileModal([] { ChatForm->FileListenItemClick(nullptr); },
             [&] {
               setupform->CheckBox3->SetChecked(false);
               setupform->snick->SetText("Ann");
               setupform->sport->SetText(FreePortText());
               setupform->SetActiveControl(setupform->spasswd);
               Type(Password);
               Type("\033l");
             });
  Settle();
}

void StopListening() {
  ChatForm->FileListenItemClick(nullptr);
  Settle();
}

TEST(PasswordMemory, OnlyChatPasswordHoldsItAfterEachListen) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's shadow memory is terabytes of readable mappings: a scan of the process's
  // memory would read them all, and its quarantine holds freed blocks that are not ours to wipe.
  GTEST_SKIP() << "no memory scan under AddressSanitizer";
#endif
  ResizeTo(80, 24);
  Application->CreateForm(ChatForm);
  ChatForm->Show();
  Settle();
  // Long enough that no chance match of its forms turns up anywhere else.
  std::string first = Unscrambled("Ifmmp!gspn!uif!ufsnjobm-!b!ijeefo!qbttxpse");
  std::string second = Unscrambled("B!tfdpoe!pof-!rvjuf!bopuifs!qbttxpse!uzqfe");

  ListenWith(first);
  ASSERT_EQ(ChatPassword, first);
  ExpectOnlyChatPasswordHolds(first);

  StopListening();
  ListenWith(second);
  ASSERT_EQ(ChatPassword, second);
  ExpectNoCopyOf(first, "the first password, after the second Listen");
  ExpectOnlyChatPasswordHolds(second);
  SecureClear(first);
  SecureClear(second);
  StopListening();
}

}  // namespace
