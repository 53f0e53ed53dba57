// The shared password and nick: empty at start, cleared over their whole buffer at the end.
#include <gtest/gtest.h>

#include <string>

#include "chat/chat_secrets.h"

namespace {

// The first test of the program, so nothing has written the two strings yet. Not read in a
// static initialiser: the strings are initialised dynamically (GCC 12), in an order that is
// unspecified across files.
TEST(ChatSecrets, AreEmptyAtStart) {
  EXPECT_TRUE(ChatPassword.empty());
  EXPECT_TRUE(ChatNick.empty());
}

bool AllZero(const std::string& S) {
  for (std::size_t i = 0; i < S.capacity(); ++i)
    if (S.data()[i] != '\0') return false;
  return true;
}

TEST(ChatSecrets, ClearingLeavesNoByteOfThem) {
  ChatPassword = std::string(100, 'p');
  ChatNick = std::string(40, 'n');
  ChatPassword.resize(3);  // the bytes past the length stay in the buffer
  const char* password = ChatPassword.data();
  const char* nick = ChatNick.data();

  ClearChatSecrets();
  EXPECT_TRUE(ChatPassword.empty());
  EXPECT_TRUE(ChatNick.empty());
  // The same buffers, still owned by the strings, hold zeros only.
  ASSERT_EQ(ChatPassword.data(), password);
  ASSERT_EQ(ChatNick.data(), nick);
  EXPECT_TRUE(AllZero(ChatPassword));
  EXPECT_TRUE(AllZero(ChatNick));
}

}  // namespace
