// One whole run of the secure channel with fixed inputs, every value of the file: through the
// suite's pieces, through two sessions, and B's frames opened by libsodium called bare.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <string>

#include "protocol/cpace.h"
#include "protocol/password_text.h"
#include "protocol/secure_session.h"
#include "vector_file.h"

namespace {

using namespace proto;
using TState = TSecureSession::TState;

// The text of B's first vector frame, and the only line A should show from B's frames.
const std::string BobJoins = "**** bob has entered the chat.";

// Opens one frame with bare libsodium: its text and tag, or nothing when the pull fails.
bool PullBare(crypto_secretstream_xchacha20poly1305_state& State, const std::string& Frame,
              std::string& Text, unsigned char& Tag) {
  // A frame is a four-byte head followed by the sealed part; only the sealed part is pulled, into
  // a text sized to it less libsodium's tag bytes.
  if (Frame.size() < 4) return false;
  const std::string sealed = Frame.substr(4);
  Text.assign(sealed.size() - crypto_secretstream_xchacha20poly1305_ABYTES, '\0');
  return crypto_secretstream_xchacha20poly1305_pull(
             &State, reinterpret_cast<unsigned char*>(Text.data()), nullptr, &Tag,
             reinterpret_cast<const unsigned char*>(sealed.data()), sealed.size(), nullptr, 0) == 0;
}

TEST(HandshakeVectors, TheWholeRun) {
  // This file splits keys from values at ": ".
  TVectorFile v(HANDSHAKE_VECTORS_FILE, ": ");
  const std::string typed = v.Bytes("password as typed (UTF-8, decomposed)");
  // The typed password comes decomposed; PasswordPRS gives the NFC UTF-8 form that the vector
  // lists.
  const TSecretBuffer prs = PasswordPRS(typed);
  EXPECT_EQ(ToLowerHex(prs.View()), v.Text("PRS (NFC, UTF-8)"));

  // The same fixed sid, ya and yb go to both sessions, so their messages match the vector byte for
  // byte.
  TSecureSession::TFixedRandom fixed{};
  const std::string sid = v.Bytes("sid");
  std::memcpy(fixed.Sid.data(), sid.data(), fixed.Sid.size());
  std::memcpy(fixed.ya.data(), v.Bytes("ya (little endian)").data(), fixed.ya.size());
  std::memcpy(fixed.yb.data(), v.Bytes("yb (little endian)").data(), fixed.yb.size());
  EXPECT_EQ(ToLowerHex(Generator(prs.View(), CI, sid).View()), v.Text("g"));

  TSecureSession a(TSecureRole::Initiator, typed, &fixed);
  TSecureSession b(TSecureRole::Responder, typed, &fixed);
  const std::string msg1 = a.Hello();
  EXPECT_EQ(ToLowerHex(msg1), v.Text("MSG1"));
  // MSG2 ends with hb, the header of B's outgoing stream, which the vector gives separately; so
  // only the part before it is compared.
  const auto answer = b.Receive(msg1);
  ASSERT_EQ(answer.Send.size(), TSecureSession::Msg2Bytes);
  const std::string msg2WithoutHb = v.Bytes("MSG2 without hb");
  EXPECT_EQ(ToLowerHex(answer.Send.substr(0, msg2WithoutHb.size())), ToLowerHex(msg2WithoutHb));

  // The suite's values, from the messages as they went.
  const std::string Ya = msg1.substr(21), Yb = msg2WithoutHb.substr(5, 32);
  // Ya is MSG1 from byte 21 on, Yb the 32 bytes at offset 5 of MSG2, and Tb its bytes from 37 on;
  // K is then computed as A does, from ya and Yb.
  TElement K;
  ASSERT_TRUE(Mult(K, TScalar::Of(v.Bytes("ya (little endian)")), Yb));
  const THash ISK = IntermediateKey(sid, K, Ya, ADa, Yb, ADb);
  EXPECT_EQ(ToLowerHex(ISK.View()), v.Text("ISK"));
  const THash macKey = MacKey(sid, ISK);
  EXPECT_EQ(ToLowerHex(ConfirmationTag(macKey, Ya, ADa).View()), v.Text("Ta"));
  EXPECT_EQ(ToLowerHex(ConfirmationTag(macKey, Yb, ADb).View()), v.Text("Tb"));
  EXPECT_EQ(ToLowerHex(msg2WithoutHb.substr(37)), v.Text("Tb"));
  // One key per direction, both from the same ISK under two info strings: one for A to B and one
  // for B to A.
  const TKey keyAb = StreamKey(ISK, INFO_AB), keyBa = StreamKey(ISK, INFO_BA);
  EXPECT_EQ(ToLowerHex(keyAb.View()), v.Text("key_ab"));
  EXPECT_EQ(ToLowerHex(keyBa.View()), v.Text("key_ba"));
  const std::string checkCode = v.Text("check code (text)");
  EXPECT_EQ(CheckCode(ISK), checkCode);

  // B's frames under the vector's key_ba and hb, opened bare.
  const std::string hb = v.Bytes("hb (a header that B's stream gave)");
  const std::string first =
      v.Bytes("B's first frame, the text **** bob has entered the chat. under key_ba and hb");
  const std::string final = v.Bytes("B's second frame, empty, tag FINAL");
  const std::string vectorKeyBa = v.Bytes("key_ba");
  // B's frames are opened with the vector's key_ba and hb directly in libsodium, apart from
  // TSecureSession.
  crypto_secretstream_xchacha20poly1305_state pull;
  ASSERT_EQ(crypto_secretstream_xchacha20poly1305_init_pull(
                &pull, reinterpret_cast<const unsigned char*>(hb.data()),
                reinterpret_cast<const unsigned char*>(vectorKeyBa.data())),
            0);
  std::string text;
  // The tag starts at a value neither check expects, so each check sees the tag that the pull
  // wrote.
  unsigned char tag = 0xff;
  ASSERT_TRUE(PullBare(pull, first, text, tag));
  EXPECT_EQ(text, BobJoins);
  EXPECT_EQ(tag, crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
  ASSERT_TRUE(PullBare(pull, final, text, tag));
  EXPECT_EQ(text, "");
  EXPECT_EQ(tag, crypto_secretstream_xchacha20poly1305_TAG_FINAL);

  // A takes the vector's MSG2, with its hb, and opens B's frames.
  const auto confirmation = a.Receive(msg2WithoutHb + hb);
  EXPECT_TRUE(confirmation.Established);
  ASSERT_EQ(confirmation.Send.size(), TSecureSession::Msg3Bytes);
  EXPECT_EQ(ToLowerHex(confirmation.Send.substr(0, 64)), v.Text("Ta"));
  EXPECT_EQ(a.CheckCode(), checkCode);
  // The FINAL tag of the second frame ends B's stream: A shows only the join line and is left in
  // the Left state.
  const auto frames = a.Receive(first + final);
  EXPECT_EQ(frames.Lines, std::vector<std::string>{BobJoins});
  EXPECT_EQ(a.State(), TState::Left);

  // B accepts A's confirmation.
  EXPECT_TRUE(b.Receive(confirmation.Send).Established);
  EXPECT_EQ(b.State(), TState::Open);
  EXPECT_EQ(b.CheckCode(), checkCode);
}

}  // namespace
