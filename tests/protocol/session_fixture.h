// Two secure sessions wired together in memory, and a responder made of bare libsodium calls on
// the vector run's values, which seals frames of any tag and length and opens the initiator's.
#pragma once

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/secure_session.h"
#include "vector_file.h"

using proto::TSecureRole;
using proto::TSecureSession;
using TState = TSecureSession::TState;
using TFailure = TSecureSession::TFailure;
using Lines = std::vector<std::string>;

inline constexpr std::string_view SharedPassword = "harbor lights";

// An initiator A and a responder B.
struct TWired {
  TSecureSession A, B;
  explicit TWired(std::string_view PasswordA = SharedPassword,
                  std::string_view PasswordB = SharedPassword)
      : A(TSecureRole::Initiator, PasswordA), B(TSecureRole::Responder, PasswordB) {}

  // The handshake, each message whole, as far as it goes; true when both are open.
  bool Handshake() {
    const auto msg2 = B.Receive(A.Hello());
    if (msg2.Send.empty()) return false;
    const auto msg3 = A.Receive(msg2.Send);
    if (msg3.Send.empty()) return false;
    return msg3.Established && B.Receive(msg3.Send).Established && A.State() == TState::Open &&
           B.State() == TState::Open;
  }
};

// The responder of the vector run, its streams kept by bare libsodium, facing a session A that
// has the run's password, sid and ya. Its MSG2 is the run's, with a header from its own stream.
class TBareResponder {
 public:
  TBareResponder() : TBareResponder(TVectorFile(HANDSHAKE_VECTORS_FILE, ": ", TVectorFile::Some)) {}

  TSecureSession A;
  std::string Msg2;  // as sent to A

  // A frame from B: the 4-byte length, then the push of Text with Tag.
  std::string Push(std::string_view Text,
                   unsigned char Tag = crypto_secretstream_xchacha20poly1305_TAG_MESSAGE) {
    const std::size_t n = Text.size() + crypto_secretstream_xchacha20poly1305_ABYTES;
    std::string frame = Head(n);
    frame.resize(4 + n);
    crypto_secretstream_xchacha20poly1305_push(
        &FPush, reinterpret_cast<unsigned char*>(frame.data() + 4), nullptr,
        reinterpret_cast<const unsigned char*>(Text.data()), Text.size(), nullptr, 0, Tag);
    return frame;
  }
  // Opens a frame from A; false when the pull fails.
  bool Pull(const std::string& Frame, std::string& Text, unsigned char& Tag) {
    if (Frame.size() < 4 + crypto_secretstream_xchacha20poly1305_ABYTES) return false;
    Text.assign(Frame.size() - 4 - crypto_secretstream_xchacha20poly1305_ABYTES, '\0');
    return crypto_secretstream_xchacha20poly1305_pull(
               &FPull, reinterpret_cast<unsigned char*>(Text.data()), nullptr, &Tag,
               reinterpret_cast<const unsigned char*>(Frame.data() + 4), Frame.size() - 4, nullptr,
               0) == 0;
  }

  // A frame's 4-byte big-endian length.
  static std::string Head(std::size_t N) {
    return {static_cast<char>(N >> 24), static_cast<char>(N >> 16), static_cast<char>(N >> 8),
            static_cast<char>(N)};
  }

 private:
  explicit TBareResponder(TVectorFile&& Values)
      : A(TSecureRole::Initiator, Values.Bytes("password as typed (UTF-8, decomposed)"),
          FixedOf(Values)) {
    const std::string keyAb = Values.Bytes("key_ab"), keyBa = Values.Bytes("key_ba");
    unsigned char hb[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
    crypto_secretstream_xchacha20poly1305_init_push(
        &FPush, hb, reinterpret_cast<const unsigned char*>(keyBa.data()));
    A.Hello();
    Msg2 = Values.Bytes("MSG2 without hb") + std::string(reinterpret_cast<char*>(hb), sizeof hb);
    const auto msg3 = A.Receive(Msg2);
    EXPECT_TRUE(msg3.Established);
    EXPECT_EQ(msg3.Send.size(), TSecureSession::Msg3Bytes);
    crypto_secretstream_xchacha20poly1305_init_pull(
        &FPull, reinterpret_cast<const unsigned char*>(msg3.Send.data() + 64),
        reinterpret_cast<const unsigned char*>(keyAb.data()));
  }
  static const TSecureSession::TFixedRandom* FixedOf(TVectorFile& Values) {
    static TSecureSession::TFixedRandom fixed;
    std::memcpy(fixed.Sid.data(), Values.Bytes("sid").data(), fixed.Sid.size());
    std::memcpy(fixed.ya.data(), Values.Bytes("ya (little endian)").data(), fixed.ya.size());
    std::memcpy(fixed.yb.data(), Values.Bytes("yb (little endian)").data(), fixed.yb.size());
    return &fixed;
  }

  crypto_secretstream_xchacha20poly1305_state FPush, FPull;
};
