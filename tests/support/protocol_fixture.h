// A cipher component set up as the chat window's, the shared password, and the two halves of the
// old wire around them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cipher/Blowfish.h"
#include "protocol/message_reader.h"
#include "protocol/old_wire.h"

using namespace proto;

class ProtocolTest : public ::testing::Test {
 protected:
  // The wire text of one message, sealed under Key as a peer with that password does.
  std::string Seal(const std::string& Plain, const std::string& Key) {
    auto wire = SealMessage(sender, Key, Plain);
    EXPECT_TRUE(wire.has_value());
    return wire.value_or("");
  }
  std::string Seal(const std::string& Plain) { return Seal(Plain, Password); }
  std::string SealAll(const std::vector<std::string>& Plains) {
    std::string wire;
    for (const auto& plain : Plains) wire += Seal(plain);
    return wire;
  }

  // One read event of the receiving side, as a connection keys the component for it.
  std::vector<std::string> OpenMessages(TMessageReader& Reader, const std::string& Chunk) {
    if (Chunk.empty()) return {};
    TWipeOnExit wipe(receiver);
    LoadKey(receiver, Password);
    return Reader.Read(receiver, Chunk);
  }
  std::vector<std::string> Read(const std::string& Chunk) { return OpenMessages(reader, Chunk); }
  // What a peer that cuts nothing shows for one read: all of it opened as one message when it
  // opens to one, else the note for an unreadable message.
  std::string OpenWhole(const std::string& Text) {
    TBlowfish blow(nullptr);
    blow.SetIVString(std::string(VectorText));
    blow.SetKeyString(Password);
    std::string plain;
    const bool whole = blow.DecryptString(Text, plain) == bfDone;
    if (!whole || !(plain.starts_with("< ") || plain.starts_with("**** ")))
      return "*** Unreadable message.";
    return plain;
  }

  std::string Password = "harbor lights";
  TBlowfish sender{nullptr};
  TBlowfish receiver{nullptr};
  TMessageReader reader;
};

using Lines = std::vector<std::string>;
