// Interoperation with a peer that we did not write: Blowfish from OpenSSL's libcrypto, with the
// pad rule and the 64-character text form written here from their description.
#define OPENSSL_SUPPRESS_DEPRECATED  // the one-block Blowfish calls are what a peer needs
#include <openssl/blowfish.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "protocol/connection.h"
#include "tests/support/protocol_fixture.h"

namespace {

using namespace std::string_literals;

const std::string RefAlphabet = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Base64 bit packing over the alphabet, no "=" and no line breaks.
std::string RefEncode(const std::string& Bytes) {
  std::string text;
  unsigned bits = 0, count = 0;
  for (unsigned char byte : Bytes) {
    bits = (bits << 8) | byte;
    count += 8;
    while (count >= 6) {
      count -= 6;
      text += RefAlphabet[(bits >> count) & 63];
    }
  }
  if (count > 0) text += RefAlphabet[(bits << (6 - count)) & 63];
  return text;
}

std::string RefDecode(const std::string& Text) {
  std::string bytes;
  unsigned bits = 0, count = 0;
  for (char c : Text) {
    bits = (bits << 6) | static_cast<unsigned>(RefAlphabet.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 255);
    }
  }
  return bytes;
}

class RefPeer {
 public:
  explicit RefPeer(const std::string& Password) {
    BF_set_key(&key, static_cast<int>(Password.size()),
               reinterpret_cast<const unsigned char*>(Password.data()));
  }

  std::string Seal(const std::string& Plain) const {
    std::string padded = Plain;
    const std::size_t pad = 8 - Plain.size() % 8;
    padded.append(pad, static_cast<char>(pad));
    return RefEncode(Cipher(padded, BF_ENCRYPT));
  }
  std::string Open(const std::string& Wire) const {
    std::string plain = Cipher(RefDecode(Wire), BF_DECRYPT);
    const unsigned last = static_cast<unsigned char>(plain.back());
    plain.resize(plain.size() - (last >= 1 && last <= 8 ? last : 1));
    return plain;
  }

 private:
  std::string Cipher(const std::string& In, int Direction) const {
    std::string out(In.size(), '\0');
    for (std::size_t i = 0; i + 8 <= In.size(); i += 8)
      BF_ecb_encrypt(reinterpret_cast<const unsigned char*>(In.data() + i),
                     reinterpret_cast<unsigned char*>(out.data() + i), &key, Direction);
    return out;
  }

  BF_KEY key;
};

using InteropTest = ProtocolTest;

const std::string Passwords[] = {"harbor lights", "k", "\0\x80\xff"s,
                                 "a password longer than fifty-six bytes, up to seventy-two"};

std::vector<std::string> Plains() {
  return {JoinAnnouncement(""),
          JoinAnnouncement("ann"),
          ChatLine("", ""),
          ChatLine("", "xy"),
          ChatLine("bo", "by \0\x01\x7f\x80\xff"s),
          ChatLine("ann", std::string(70, 'm'))};
}

TEST_F(InteropTest, ReferenceEncodingMatchesTheExamples) {
  EXPECT_EQ(RefEncode("abc"), "MK7X");
  EXPECT_EQ(RefEncode("ab"), "MK6");
  EXPECT_EQ(RefEncode("a"), "ME");
  EXPECT_EQ(RefEncode("\0\0\0"s), "++++");
  EXPECT_EQ(RefEncode("\xff\xff\xff"), "zzzz");
  EXPECT_EQ(RefDecode("MK7X"), "abc");
}

TEST_F(InteropTest, WeSealAsTheReferenceDoes) {
  for (const auto& password : Passwords) {
    Password = password;
    const RefPeer peer(password);
    for (const auto& plain : Plains()) {
      const std::string wire = Seal(plain);
      EXPECT_EQ(wire, peer.Seal(plain));
      EXPECT_EQ(peer.Open(wire), plain);
    }
  }
}

TEST_F(InteropTest, WeOpenWhatTheReferenceSeals) {
  for (const auto& password : Passwords) {
    Password = password;
    const RefPeer peer(password);
    for (const auto& plain : Plains()) EXPECT_EQ(Read(peer.Seal(plain)), Lines{plain});
  }
}

TEST_F(InteropTest, WeCutAStreamThatTheReferenceSeals) {
  const RefPeer peer(Password);
  const auto plains = Plains();
  std::string wire;
  for (const auto& plain : plains) wire += peer.Seal(plain);

  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    TMessageReader fresh;
    Lines lines;
    for (std::size_t at = 0; at < wire.size();) {
      const std::size_t length = 1 + random() % 40;
      for (auto& line : OpenMessages(fresh, wire.substr(at, length))) lines.push_back(line);
      at += length;
    }
    EXPECT_EQ(lines, plains);
  }
}

// What opens under our key to no message is one unreadable line per read, never its bytes.
TEST_F(InteropTest, AReferencePeerWithAnotherPasswordGetsOneUnreadableLinePerRead) {
  const RefPeer peer("another password");
  const std::string one = peer.Seal(ChatLine("bo", "hello"));
  EXPECT_NE(RefPeer(Password).Open(one), ChatLine("bo", "hello"));
  EXPECT_EQ(Read(one), Lines{"*** Unreadable message."});
  const std::string two =
      peer.Seal(ChatLine("bo", "hello, you there?")) + one;  // 43 + 22 characters: whole blocks
  EXPECT_EQ(Read(two), Lines{"*** Unreadable message."});
  EXPECT_EQ(reader.Waiting(), 0u);
}

// Old peers send and key with Windows-1252. Text and password go to them in those bytes whenever
// every character has one, else as UTF-8; what arrives is shown as it came.
TEST_F(InteropTest, OldPeersGetWindows1252WhereverItFits) {
  struct Case {
    std::string password, nick, text;   // as typed: UTF-8
    std::string refPassword, refPlain;  // as an old peer has them
  };
  const Case cases[] = {
      {"Schl\xC3\xBCssel", "j\xC3\xB6rg",
       "caf\xC3\xA9 \xE2\x82\xAC"
       "5",
       "Schl\xFCssel",
       "< j\xF6rg >: caf\xE9 \x80"
       "5"},
      {"Schl\xC3\xBCssel", "ann", "\xE6\x97\xA5\xE6\x9C\xAC and \xC3\xA9", "Schl\xFCssel",
       "< ann >: \xE6\x97\xA5\xE6\x9C\xAC and \xC3\xA9"},  // a character without: UTF-8
      {"\xE5\xAF\x86 \xC3\xBC", "ann", "hi", "\xE5\xAF\x86 \xC3\xBC", "< ann >: hi"},
      {"plain ascii", "ann", "hi", "plain ascii", "< ann >: hi"},
  };
  const TTime now{};
  for (const auto& c : cases) {
    const RefPeer peer(c.refPassword);
    // A connection that an old listener answered: it speaks the old wire.
    TConnection connection(TSide::Connector, receiver, "old");
    connection.Open(c.password, c.nick, now);
    const TStep chosen =
        connection.Receive(peer.Seal("**** old has entered the chat."), c.password, now);
    ASSERT_EQ(chosen.Chosen, TChannelKind::OldWire) << c.refPlain;
    // The join announcement goes the same way.
    EXPECT_EQ(peer.Open(chosen.Send), "**** " + c.refPlain.substr(2, c.refPlain.find(" >: ") - 2) +
                                          " has entered the chat.");
    const TStep sent = connection.SendLine(ChatLine(c.nick, c.text), c.password, now);
    EXPECT_EQ(sent.Send, peer.Seal(c.refPlain)) << c.refPlain;
    EXPECT_EQ(peer.Open(sent.Send), c.refPlain);
    EXPECT_EQ(connection.Receive(peer.Seal(c.refPlain), c.password, now).Lines,
              (std::vector<TShown>{{TShown::TKind::Message, c.refPlain}}));
  }
}

}  // namespace
