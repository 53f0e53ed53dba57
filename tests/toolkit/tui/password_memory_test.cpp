// No copy of the password outlives the Server Setup dialog in the terminal face: after Listen,
// and after a second Listen with another password, the process's memory holds the password only
// once, in ChatPassword, as UTF-8, and never as UTF-16 or UTF-32 (the line edit's characters).
#include <gtest/gtest.h>

#include <string>

#include "base/sysutils.h"
#include "chat/chat_secrets.h"
#include "chat/main.h"
#include "dialogs/setup.h"
#include "tests/support/memory_scan.h"
#include "tests/toolkit/tui/pty_screen.h"
#include "toolkit/tui/screen.h"

namespace {

using namespace tuitest;

// Made while the test runs, so that no literal in the program holds it.
std::string Unscrambled(std::string Text) {
  for (char& c : Text) c = static_cast<char>(c - 1);
  return Text;
}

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

struct TCopies {
  std::size_t Utf8 = 0, Utf16 = 0, Utf32 = 0;
  bool Utf8IsChatPassword = false;
};

// The allocator writes its own pointers over the first 16 bytes of a block it takes back, so the
// copies are looked for by what follows the password's first 16 characters.
constexpr std::size_t kSkipped = 16;

TCopies CopiesOf(const std::string& Password) {
  TCopies copies;
  const std::string tail = Password.substr(kSkipped);
  auto utf8 = memscan::Find(tail);
  // The test's own copy, which it typed from, does not count.
  std::erase(utf8, reinterpret_cast<uintptr_t>(Password.data() + kSkipped));
  copies.Utf8 = utf8.size();
  copies.Utf8IsChatPassword =
      utf8.size() == 1 && utf8[0] == reinterpret_cast<uintptr_t>(ChatPassword.data() + kSkipped);
  std::string wide = memscan::Widened(tail, 2);
  copies.Utf16 = memscan::Find(wide).size();
  SecureClear(wide);
  wide = memscan::Widened(tail, 4);
  copies.Utf32 = memscan::Find(wide).size();
  SecureClear(wide);
  return copies;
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
  TCopies copies = CopiesOf(first);
  EXPECT_EQ(copies.Utf8, 1u) << "as UTF-8";
  EXPECT_TRUE(copies.Utf8IsChatPassword) << "the one copy is ChatPassword";
  EXPECT_EQ(copies.Utf16, 0u) << "as UTF-16";
  EXPECT_EQ(copies.Utf32, 0u) << "as UTF-32";

  StopListening();
  ListenWith(second);
  ASSERT_EQ(ChatPassword, second);
  copies = CopiesOf(first);
  EXPECT_EQ(copies.Utf8 + copies.Utf16 + copies.Utf32, 0u)
      << "the first password, after the second Listen: " << copies.Utf8 << " as UTF-8, "
      << copies.Utf16 << " as UTF-16, " << copies.Utf32 << " as UTF-32";
  copies = CopiesOf(second);
  EXPECT_EQ(copies.Utf8, 1u) << "as UTF-8";
  EXPECT_TRUE(copies.Utf8IsChatPassword) << "the one copy is ChatPassword";
  EXPECT_EQ(copies.Utf16, 0u) << "as UTF-16";
  EXPECT_EQ(copies.Utf32, 0u) << "as UTF-32";
  SecureClear(first);
  SecureClear(second);
  StopListening();
}

}  // namespace
