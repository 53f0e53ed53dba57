// A cipher component set up as the chat window's, the shared password, and the two halves of the
// protocol around them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/main.h"
#include "chat/message_reader.h"
#include "chat/protocol.h"
#include "cipher/Blowfish.h"

class ProtocolTest : public ::testing::Test {
 protected:
  ProtocolTest() { ChatPassword = "harbor lights"; }
  ~ProtocolTest() override { ClearChatSecrets(); }

  // The wire text of one message, sealed under Password as a peer with that password does.
  std::string Seal(const std::string& Plain, const std::string& Password) {
    const std::string ours = ChatPassword;
    ChatPassword = Password;
    std::string wire = Seal(Plain);
    ChatPassword = ours;
    return wire;
  }
  std::string Seal(const std::string& Plain) {
    std::string wire;
    auto note = SealMessage(sender, Plain, [&](const std::string& CipherText) {
      EXPECT_TRUE(wire.empty()) << "one send per message";
      wire = CipherText;
    });
    EXPECT_FALSE(note.has_value());
    return wire;
  }
  std::string SealAll(const std::vector<std::string>& Plains) {
    std::string wire;
    for (const auto& plain : Plains) wire += Seal(plain);
    return wire;
  }

  // One read event of the receiving side.
  std::vector<std::string> Read(const std::string& Chunk) {
    return OpenMessages(receiver, reader, Chunk);
  }
  // What a peer that cuts nothing shows for one read: all of it opened as one message, or the
  // note for text that is not whole blocks.
  std::string OpenWhole(const std::string& Text) {
    TBlowfish blow(nullptr);
    blow.SetIVString(std::string(VectorText));
    blow.SetKeyString(ChatPassword);
    std::string plain;
    if (blow.DecryptString(Text, plain) == bfBadLength) return "*** Unreadable message.";
    return plain;
  }

  TBlowfish sender{nullptr};
  TBlowfish receiver{nullptr};
  TMessageReader reader;
};

using Lines = std::vector<std::string>;
