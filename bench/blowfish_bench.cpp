// TBlowfish against libcrypto's Blowfish: the chat's per-message sequence and bulk ECB.
// After the runs, one line per pair gives the component's time over libcrypto's.
#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>
#include <openssl/crypto.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio_main.h"
#include "cipher/Blowfish.h"

namespace {

const std::string VectorText = "Pale Harbor";
const std::string Password = "twelve bytes";                         // 12 bytes
const std::string Line = "< nick >: a line of chat, forty bytes..";  // 40 bytes
// 4 << 20 is 4194304 bytes, 4 MiB.
constexpr std::size_t BulkSize = 4 << 20;

// What the chat does for every message it sends.
void MessageNuvak(benchmark::State& State) {
  TBlowfish Blow(nullptr);
  for (auto _ : State) {
    std::string Cipher;
    // Vector, key and wipe all fall inside the loop, so each iteration times setting up,
    // enciphering and wiping, not enciphering alone.
    Blow.SetIVString(VectorText);
    Blow.SetKeyString(Password);
    Blow.EncryptString(Line, Cipher);
    Blow.Wipe();
    benchmark::DoNotOptimize(Cipher.data());
  }
}

// Pad to whole blocks into Out, enciphering each block with BF_ecb_encrypt.
void PadAndEncrypt(const std::string& In, std::string& Out, const BF_KEY& Key) {
  const std::size_t Whole = In.size() / 8, Tail = In.size() % 8;
  // Always one block more than the whole blocks: the 40-byte Line gives Whole 5, Tail 0 and a
  // 48-byte result whose last block is eight bytes of 8.
  Out.resize((Whole + 1) * 8);
  const auto* Src = reinterpret_cast<const unsigned char*>(In.data());
  auto* Dst = reinterpret_cast<unsigned char*>(Out.data());
  for (std::size_t I = 0; I < Whole; ++I)
    BF_ecb_encrypt(Src + 8 * I, Dst + 8 * I, &Key, BF_ENCRYPT);
  unsigned char Last[8];
  std::memcpy(Last, Src + 8 * Whole, Tail);
  // Each pad byte holds the pad count, from 1 to 8.
  std::memset(Last + Tail, static_cast<int>(8 - Tail), 8 - Tail);
  BF_ecb_encrypt(Last, Dst + 8 * Whole, &Key, BF_ENCRYPT);
  // The last block may hold plaintext, so it is cleared before the function returns.
  OPENSSL_cleanse(Last, sizeof Last);
}

void MessageLibcrypto(benchmark::State& State) {
  BF_KEY Key;
  for (auto _ : State) {
    std::string Cipher;
    // The key schedule is rebuilt every iteration and cleared afterwards, matching the nuvak
    // side's per-message key and wipe.
    BF_set_key(&Key, static_cast<int>(Password.size()),
               reinterpret_cast<const unsigned char*>(Password.data()));
    PadAndEncrypt(Line, Cipher, Key);
    OPENSSL_cleanse(&Key, sizeof Key);
    benchmark::DoNotOptimize(Cipher.data());
  }
}

std::string BulkText() {
  std::string Text(BulkSize, '\0');
  // A pattern that changes from byte to byte without a generator: byte 0 is 7, byte 1 is 138.
  for (std::size_t I = 0; I < Text.size(); ++I) Text[I] = static_cast<char>(I * 131 + 7);
  return Text;
}

void BulkEcbNuvak(benchmark::State& State) {
  const std::string Text = BulkText();
  std::string Cipher;
  TBlowfish Blow(nullptr);
  Blow.StringMode = TStringMode::smNormal;
  // The key is set once, outside the loop, so only enciphering is timed; Cipher is reused across
  // iterations.
  Blow.SetKeyString(Password);
  for (auto _ : State) {
    Blow.EncryptString(Text, Cipher);
    benchmark::DoNotOptimize(Cipher.data());
  }
  // Lets the report show throughput: iterations times 4 MiB.
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}

void BulkEcbLibcrypto(benchmark::State& State) {
  const std::string Text = BulkText();
  std::string Cipher;
  BF_KEY Key;
  BF_set_key(&Key, static_cast<int>(Password.size()),
             reinterpret_cast<const unsigned char*>(Password.data()));
  for (auto _ : State) {
    PadAndEncrypt(Text, Cipher, Key);
    benchmark::DoNotOptimize(Cipher.data());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}

// Many short repetitions, interleaved (bench/ratio_main.h), so that a neighbour's load hits both
// sides alike.
constexpr int Repetitions = 15;
// Only the aggregates of the 15 repetitions are reported.
BENCHMARK(MessageNuvak)->MinTime(0.05)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(MessageLibcrypto)->MinTime(0.05)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BulkEcbNuvak)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.1)
    ->Repetitions(Repetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BulkEcbLibcrypto)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.1)
    ->Repetitions(Repetitions)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter Reporter;
  // A failed run exits with 1 and prints no ratios.
  if (!bench::RunInterleaved(argc, argv, Reporter)) return 1;
  const struct {
    const char *Ours, *Theirs, *What;
    double AtMost;
  } Pairs[] = {
      {"MessageNuvak", "MessageLibcrypto", "per-message sequence", 1.05},
      {"BulkEcbNuvak", "BulkEcbLibcrypto", "bulk 4 MiB ECB smNormal", 1.00},
  };
  for (const auto& Pair : Pairs) {
    const double Ours = Reporter.Of(Pair.Ours), Theirs = Reporter.Of(Pair.Theirs);
    // A pair lacking a positive time on either side prints no line, which also keeps the division
    // away from zero.
    if (Ours <= 0 || Theirs <= 0) continue;
    const double Ratio = Ours / Theirs;
    // For example, 1.02 against at most 1.05 passes; 1.08 does not.
    std::printf("ratio TBlowfish/libcrypto time, %s (at most %.2f): %.3f, %s\n", Pair.What,
                Pair.AtMost, Ratio, bench::Verdict(Ratio <= Pair.AtMost));
  }
  return 0;
}
