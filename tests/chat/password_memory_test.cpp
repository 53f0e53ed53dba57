// No copy of the password outlives the Server Setup dialog in the window: after Listen, and after
// a second Listen with another password, the process's memory holds the password only once, in
// ChatPassword, as UTF-8, and never as UTF-16 (Qt's own strings) or UTF-32.
#include <string>

#include "base/sysutils.h"
#include "chat/chat_secrets.h"
#include "chat_window_fixture.h"
#include "dialogs/setup.h"
#include "tests/support/memory_scan.h"

namespace {

// Made while the test runs, so that no literal in the program holds it.
std::string Unscrambled(std::string Text) {
  for (char& c : Text) c = static_cast<char>(c - 1);
  return Text;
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
  TCopies copies = CopiesOf(first);
  EXPECT_EQ(copies.Utf8, 1u) << "as UTF-8";
  EXPECT_TRUE(copies.Utf8IsChatPassword) << "the one copy is ChatPassword";
  EXPECT_EQ(copies.Utf16, 0u) << "as UTF-16";
  EXPECT_EQ(copies.Utf32, 0u) << "as UTF-32";

  tk::ChooseMenuItem(form->Server1);  // stops listening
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
}

}  // namespace
