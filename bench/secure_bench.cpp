// The secure channel against the same libsodium calls made bare: (a) the whole handshake, both
// sides, from the password to both streams ready; (b) frames of 40-byte and of 1 KiB lines, sealed
// by one session and opened by the other as the connection's channel does (each into a buffer kept
// from frame to frame), against secretstream push and pull into buffers of their own.
// After the runs, one line per pair gives the ratio and its goal.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/ratio_main.h"
#include "protocol/cpace.h"
#include "protocol/secure_session.h"

namespace {

using namespace proto;

// Both sessions and the bare generator take this password; the bare side hashes its bytes as they
// stand.
const std::string Password = "harbor lights";
const std::string Line = "< nick >: a line of chat, forty bytes..";  // 40 bytes

// The line of a frame case: the 40-byte one, or a pasted paragraph of 1 KiB.
std::string LineOf(std::size_t Size) {
  // A size equal to the 40-byte line returns that line unchanged, so the 40-byte case is exactly
  // the chat line above.
  if (Size == Line.size()) return Line;
  // Other sizes repeat the 40-byte phrase after the 10-byte prefix until the line reaches Size,
  // then cut it to Size. For 1024 that is 10 bytes of prefix plus 26 phrases (1050 bytes), cut
  // back to 1024.
  std::string line = "< nick >: ";
  while (line.size() < Size) line += "the paragraph goes on, word after word. ";
  line.resize(Size);
  return line;
}
// Also sizes FramesBare's stack buffers, so no frame case may ask for more than this.
constexpr std::size_t LongLine = 1024;

// Each iteration builds two fresh sessions and runs all three messages, Hello, the reply and the
// last one, so both sides' work is timed. Only the last Receive is checked for an established
// channel.
void HandshakeNuvak(benchmark::State& State) {
  for (auto _ : State) {
    TSecureSession a(TSecureRole::Initiator, Password), b(TSecureRole::Responder, Password);
    const auto msg2 = b.Receive(a.Hello());
    const auto msg3 = a.Receive(msg2.Send);
    const auto done = b.Receive(msg3.Send);
    if (!done.Established) State.SkipWithError("the handshake failed");
    benchmark::DoNotOptimize(done);
  }
}

// The bare side: the same primitives on stack buffers, the password's bytes as they are.
using u8 = unsigned char;

// Writes one length byte, then the bytes, and returns how many bytes it wrote. A single byte holds
// lengths only up to 255.
std::size_t PutLv(u8* At, const void* Bytes, std::size_t Size) {
  At[0] = static_cast<u8>(Size);  // every part here is shorter than 128 bytes
  std::memcpy(At + 1, Bytes, Size);
  return 1 + Size;
}

// Hashes DSI, password, zero padding, CI and Sid, each behind its length byte, with SHA-512 and
// maps the hash to a ristretto255 point. The padding length z is chosen so that the DSI and
// password parts, z's own byte and the zeros together come to 128 bytes. With this 13-byte
// password, its part takes 14 of them.
void BareGenerator(u8 G[32], const u8 Sid[16]) {
  u8 string[256];
  std::size_t n = PutLv(string, DSI.data(), DSI.size());
  n += PutLv(string + n, Password.data(), Password.size());
  const std::size_t z = 128 - 1 - (1 + Password.size()) - (1 + DSI.size());
  string[n++] = static_cast<u8>(z);
  std::memset(string + n, 0, z);
  n += z;
  n += PutLv(string + n, CI.data(), CI.size());
  n += PutLv(string + n, Sid, 16);
  u8 hash[64];
  crypto_hash_sha512(hash, string, n);
  crypto_core_ristretto255_from_hash(G, hash);
  // The buffer and the hash both hold password material, so both are wiped before returning.
  sodium_memzero(string, sizeof string);
  sodium_memzero(hash, sizeof hash);
}

// The ISK is SHA-512 over DSI_ISK, Sid, K, Ya, ADa, Yb and ADb in this order. Both sides must hash
// the same order to reach the same key.
void BareIsk(u8 Isk[64], const u8 Sid[16], const u8 K[32], const u8 Ya[32], const u8 Yb[32]) {
  u8 in[256];
  std::size_t n = PutLv(in, DSI_ISK.data(), DSI_ISK.size());
  n += PutLv(in + n, Sid, 16);
  n += PutLv(in + n, K, 32);
  n += PutLv(in + n, Ya, 32);
  n += PutLv(in + n, ADa.data(), ADa.size());
  n += PutLv(in + n, Yb, 32);
  n += PutLv(in + n, ADb.data(), ADb.size());
  crypto_hash_sha512(Isk, in, n);
  sodium_memzero(in, sizeof in);
}

// HMAC-SHA512 of one input under a key, done in a single update.
void BareHmac(u8 Out[64], const u8* Key, std::size_t KeySize, const u8* In, std::size_t Size) {
  crypto_auth_hmacsha512_state state;
  crypto_auth_hmacsha512_init(&state, Key, KeySize);
  crypto_auth_hmacsha512_update(&state, In, Size);
  crypto_auth_hmacsha512_final(&state, Out);
}

// Ta and Tb are the two confirmation tags. KeyAb seeds A's push and B's pull, KeyBa the other
// direction. Check is derived but not used here.
struct TBareKeys {
  u8 Ta[64], Tb[64], KeyAb[64], KeyBa[64], Check[64];
};

// The MAC key is SHA-512 of "CPaceMac", Sid and the ISK, 8 + 16 + 64 = 88 bytes. Ta is an HMAC
// over Ya and ADa, Tb over Yb and ADb. Each stream key is an HMAC under the ISK of its info string
// followed by a 1 byte, so every info string must be under 128 bytes to fit in.
void BareKeys(TBareKeys& Out, const u8 Sid[16], const u8 K[32], const u8 Ya[32], const u8 Yb[32]) {
  u8 isk[64], macKey[64], in[128];
  BareIsk(isk, Sid, K, Ya, Yb);
  std::size_t n = 0;
  std::memcpy(in, "CPaceMac", 8);
  std::memcpy(in + 8, Sid, 16);
  std::memcpy(in + 24, isk, 64);
  crypto_hash_sha512(macKey, in, 88);
  n = PutLv(in, Ya, 32);
  n += PutLv(in + n, ADa.data(), ADa.size());
  BareHmac(Out.Ta, macKey, 64, in, n);
  n = PutLv(in, Yb, 32);
  n += PutLv(in + n, ADb.data(), ADb.size());
  BareHmac(Out.Tb, macKey, 64, in, n);
  for (const auto& [info, out] : {std::pair{INFO_AB, Out.KeyAb}, std::pair{INFO_BA, Out.KeyBa},
                                  std::pair{INFO_CHECK, Out.Check}}) {
    std::memcpy(in, info.data(), info.size());
    in[info.size()] = 1;
    BareHmac(out, isk, 64, in, info.size() + 1);
  }
  sodium_memzero(isk, sizeof isk);
  sodium_memzero(macKey, sizeof macKey);
}

// The steps follow the order of the messages: A makes its share, B derives its key and starts its
// stream, A derives, checks Tb and opens B's stream, and B checks Ta last. Each init_pull needs
// the header written by the other side's init_push, so the pushes must come first.
void HandshakeBare(benchmark::State& State) {
  for (auto _ : State) {
    // A
    u8 sid[16], ga[32], ya[32], Ya[32];
    // A single session id, drawn at random for each handshake, is used by both sides.
    randombytes_buf(sid, sizeof sid);
    BareGenerator(ga, sid);
    crypto_core_ristretto255_scalar_random(ya);
    if (crypto_scalarmult_ristretto255(Ya, ya, ga) != 0) State.SkipWithError("no share");
    // B
    u8 gb[32], yb[32], Yb[32], Kb[32], hb[24];
    BareGenerator(gb, sid);
    crypto_core_ristretto255_scalar_random(yb);
    if (crypto_scalarmult_ristretto255(Yb, yb, gb) != 0 ||
        crypto_scalarmult_ristretto255(Kb, yb, Ya) != 0)
      State.SkipWithError("no share");
    TBareKeys atB;
    BareKeys(atB, sid, Kb, Ya, Yb);
    crypto_secretstream_xchacha20poly1305_state pushB, pullB;
    crypto_secretstream_xchacha20poly1305_init_push(&pushB, hb, atB.KeyBa);
    // A
    u8 Ka[32], ha[24];
    if (crypto_scalarmult_ristretto255(Ka, ya, Yb) != 0) State.SkipWithError("no key");
    TBareKeys atA;
    BareKeys(atA, sid, Ka, Ya, Yb);
    if (crypto_verify_64(atA.Tb, atB.Tb) != 0) State.SkipWithError("Tb differs");
    crypto_secretstream_xchacha20poly1305_state pushA, pullA;
    crypto_secretstream_xchacha20poly1305_init_push(&pushA, ha, atA.KeyAb);
    crypto_secretstream_xchacha20poly1305_init_pull(&pullA, hb, atA.KeyBa);
    // B
    if (crypto_verify_64(atB.Ta, atA.Ta) != 0) State.SkipWithError("Ta differs");
    crypto_secretstream_xchacha20poly1305_init_pull(&pullB, ha, atB.KeyAb);
    benchmark::DoNotOptimize(pullB);
    benchmark::DoNotOptimize(pushA);
    // Wipes the scalars, generators and shared keys, 32 bytes each.
    for (void* secret : {static_cast<void*>(ya), static_cast<void*>(yb), static_cast<void*>(ga),
                         static_cast<void*>(gb), static_cast<void*>(Ka), static_cast<void*>(Kb)})
      sodium_memzero(secret, 32);
    sodium_memzero(&atA, sizeof atA);
    sodium_memzero(&atB, sizeof atB);
  }
}

// The handshake runs once before timing: Hello to b, b's reply to a, a's answer to b. Each
// iteration seals one line into the reused frame and opens it into the reused output. Only the
// state after the last frame is checked.
void FramesNuvak(benchmark::State& State) {
  const std::string line = LineOf(static_cast<std::size_t>(State.range(0)));
  TSecureSession a(TSecureRole::Initiator, Password), b(TSecureRole::Responder, Password);
  b.Receive(a.Receive(b.Receive(a.Hello()).Send).Send);
  std::string frame;
  TSecureSession::TOutput out;
  for (auto _ : State) {
    frame.clear();
    a.SealInto(line, frame);
    b.ReceiveInto(frame, out);
    benchmark::DoNotOptimize(out.Lines.data());
  }
  if (b.State() != TSecureSession::TState::Open || out.Lines.size() != 1 || out.Lines[0] != line)
    State.SkipWithError("a frame failed");
  // Counting the line's bytes makes the case report throughput, not only time per frame.
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * line.size()));
}

// Uses one fresh random key with no handshake: a single stream state pushes and a single one
// pulls, with buffers sized for the longest line.
void FramesBare(benchmark::State& State) {
  const std::string text = LineOf(static_cast<std::size_t>(State.range(0)));
  u8 key[crypto_secretstream_xchacha20poly1305_KEYBYTES];
  u8 header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
  crypto_secretstream_xchacha20poly1305_keygen(key);
  crypto_secretstream_xchacha20poly1305_state push, pull;
  crypto_secretstream_xchacha20poly1305_init_push(&push, header, key);
  crypto_secretstream_xchacha20poly1305_init_pull(&pull, header, key);
  u8 sealed[LongLine + crypto_secretstream_xchacha20poly1305_ABYTES], plain[LongLine];
  const auto* line = reinterpret_cast<const u8*>(text.data());
  bool failed = false;
  for (auto _ : State) {
    crypto_secretstream_xchacha20poly1305_push(&push, sealed, nullptr, line, text.size(), nullptr,
                                               0,
                                               crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    u8 tag;
    // Failures are collected and judged once after the loop, so the timed part has no early exit.
    failed |= crypto_secretstream_xchacha20poly1305_pull(
                  &pull, plain, nullptr, &tag, sealed,
                  text.size() + crypto_secretstream_xchacha20poly1305_ABYTES, nullptr, 0) != 0;
    benchmark::DoNotOptimize(plain);
  }
  if (failed) State.SkipWithError("a frame failed");
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * text.size()));
}

// Many short repetitions, interleaved (bench/ratio_main.h), so that a neighbour's load hits both
// sides alike.
constexpr int Repetitions = 15;
// Only the aggregates are reported, and RatioReporter keeps their median in microseconds for the
// handshake ratio.
BENCHMARK(HandshakeNuvak)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.05)
    ->Repetitions(Repetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(HandshakeBare)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.05)
    ->Repetitions(Repetitions)
    ->ReportAggregatesOnly(true);
// The two arguments give the cases the names FramesNuvak/40 and FramesNuvak/1024, which main looks
// up.
BENCHMARK(FramesNuvak)
    ->Arg(40)
    ->Arg(LongLine)
    ->MinTime(0.05)
    ->Repetitions(Repetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(FramesBare)
    ->Arg(40)
    ->Arg(LongLine)
    ->MinTime(0.05)
    ->Repetitions(Repetitions)
    ->ReportAggregatesOnly(true);

}  // namespace

// Called before any case runs, ahead of the first libsodium call.
int main(int argc, char** argv) {
  SodiumReady();
  bench::RatioReporter reporter;
  if (!bench::RunInterleaved(argc, argv, reporter)) return 1;
  // Of gives 0 for a case that did not run, for example one left out by a filter, and then its
  // ratio line is not printed.
  const double handshake = reporter.Of("HandshakeNuvak"), bare = reporter.Of("HandshakeBare");
  if (handshake > 0 && bare > 0)
    std::printf("ratio secure handshake/bare libsodium time, both sides (at most 1.50): %.3f, %s\n",
                handshake / bare, bench::Verdict(handshake / bare <= 1.5));
  // The medians are times, so bare over secure gives the throughput ratio. For example, bare 1.00
  // µs and secure 1.05 µs give 0.952, which meets 0.93.
  for (const char* size : {"40", "1024"}) {
    const double frames = reporter.Of(std::string("FramesNuvak/") + size),
                 bareFrames = reporter.Of(std::string("FramesBare/") + size);
    if (frames <= 0 || bareFrames <= 0) continue;
    std::printf(
        "ratio secure frames/bare secretstream throughput, %s-byte lines sealed and opened "
        "(at least 0.93): %.3f, %s\n",
        size, bareFrames / frames, bench::Verdict(bareFrames / frames >= 0.93));
  }
  return 0;
}
