// The message reader against the bare opening of the same messages: one stream of sealed chat
// lines, opened (a) by TMessageReader::Read fed in chunks as the transport delivers them, and
// (b) by DecryptString on each message with its boundaries known (it decodes the text, then
// deciphers). Both run under a key loaded once, so that the key schedule, which the protocol runs
// once per read whoever cuts the messages, stays out of the comparison.
// After the runs, one line per chunking gives the reader's throughput over the baseline's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_main.h"
#include "cipher/Blowfish.h"
#include "protocol/message_reader.h"
#include "protocol/old_wire.h"
#include "protocol/texts.h"

using namespace proto;

namespace {

const std::string Password = "harbor lights";
constexpr int MessageCount = 400;

// Lines as people type them: mostly short, some long, a few pasted paragraphs.
const char* const Texts[] = {
    "hi",
    "ok",
    "lol",
    "yes",
    "brb",
    "you there?",
    "one sec, phone",
    "sounds good to me",
    "did you get the file I sent yesterday?",
    "no, the link was dead when I tried it this morning",
    "try again, I moved it to the other folder",
    "got it now, thanks!",
    "the build on the old laptop still fails with the same linker error",
    "which version of the compiler is on it?",
    "whatever came with the system, I never touched it",
    "then update it first and we'll look at the error after that",
    "meeting moved to 3pm, the room on the second floor",
    "can you bring the printed copies? mine ran out of toner",
    "sure",
    ":)",
    "I read the whole draft last night. The first half reads well, but the part about the "
    "harbour authority repeats itself, and the numbers in the second table do not match the "
    "ones in the text. I marked both in red.",
    "Here is the address again: 14 Quay Street, second door on the left after the bakery, "
    "ring twice because the bell upstairs is broken and nobody hears the first one.",
    "Paste of the log:\n  step 1 ok\n  step 2 ok\n  step 3 timeout after 30 s\n  step 4 "
    "skipped\n  step 5 skipped\nsame as last week, so it is the network again, not our code.",
    "I think we should wait until Monday before we decide anything, because the people who "
    "know the old system best are away until then, and whatever we pick now we would have to "
    "explain to them anyway. Changing course twice costs more than waiting two days. Also the "
    "supplier has not answered my question about the delivery dates, and without those the "
    "whole plan is guesswork.",
};
// A connection carries one peer's messages: its join announcement, then its chat lines. The
// lines of most peers begin with the same block ("< " and the nick); those of a peer with a
// one-letter nick do not, as the first letter of the text shares their first block.
enum TPeer { Usual, OneLetterNick };
const char* const Nicks[] = {"marguerite", "k"};

// The chat's cipher settings (ECB, smEncode) with the shared key loaded.
void LoadKey(TBlowfish& Blow) {
  Blow.SetIVString(std::string(VectorText));
  Blow.SetKeyString(Password);
}

struct TStream {
  std::vector<std::string> Plains;  // every message, in order
  std::vector<std::string> Wires;   // each sealed on its own
  std::string Wire;                 // all of them as they follow one another on the connection
};

TStream MakeStream(const std::string& Nick) {
  TStream s;
  std::mt19937 pick(1212);
  std::uniform_int_distribution<std::size_t> text(0, std::size(Texts) - 1);
  TBlowfish blow(nullptr);
  LoadKey(blow);
  for (int i = 0; i < MessageCount; ++i) {
    s.Plains.push_back(i == 0 ? JoinAnnouncement(Nick) : ChatLine(Nick, Texts[text(pick)]));
    std::string wire;
    blow.EncryptString(s.Plains.back(), wire);
    s.Wires.push_back(wire);
    s.Wire += wire;
  }
  return s;
}

const TStream& Stream(TPeer Peer) {
  static const TStream streams[] = {MakeStream(Nicks[Usual]), MakeStream(Nicks[OneLetterNick])};
  return streams[Peer];
}

// The stream cut into reads of Size(random) characters each.
template <typename TSize>
std::vector<std::string> Cut(const std::string& Wire, TSize Size) {
  std::vector<std::string> chunks;
  std::mt19937 random(2024);
  for (std::size_t at = 0; at < Wire.size();) {
    const std::size_t n = std::min(Size(random), Wire.size() - at);
    chunks.push_back(Wire.substr(at, n));
    at += n;
  }
  return chunks;
}

// A conversation: every message in a read of its own.
std::vector<std::string> PerMessage(const TStream& S) {
  return S.Wires;
}
// A burst, cut where the network cuts it: reads of 1 to 1460 characters (one TCP segment).
std::vector<std::string> Segments(const TStream& S) {
  std::uniform_int_distribution<std::size_t> size(1, 1460);
  return Cut(S.Wire, [&](std::mt19937& r) { return size(r); });
}
// A flood: large reads of 64 KiB, as a socket that has fallen behind delivers them.
std::vector<std::string> Flood(const TStream& S) {
  return Cut(S.Wire, [](std::mt19937&) { return std::size_t{64} << 10; });
}

void Reader(benchmark::State& State, std::vector<std::string> (*Chunking)(const TStream&),
            TPeer Peer) {
  const TStream& stream = Stream(Peer);
  const std::vector<std::string> chunks = Chunking(stream);
  TBlowfish blow(nullptr);
  LoadKey(blow);
  {
    // What is measured must be right: every message comes out whole, in order.
    TMessageReader reader;
    std::vector<std::string> lines;
    for (const auto& chunk : chunks)
      for (auto& line : reader.Read(blow, chunk)) lines.push_back(line);
    if (lines != stream.Plains || reader.Waiting() != 0) {
      State.SkipWithError("the reader did not give back the messages that were sealed");
      return;
    }
  }
  for (auto _ : State) {
    TMessageReader reader;
    for (const auto& chunk : chunks) {
      auto lines = reader.Read(blow, chunk);
      benchmark::DoNotOptimize(lines.data());
    }
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * stream.Wire.size()));
}

void DecryptEach(benchmark::State& State, TPeer Peer) {
  const TStream& stream = Stream(Peer);
  TBlowfish blow(nullptr);
  LoadKey(blow);
  for (auto _ : State) {
    for (const auto& wire : stream.Wires) {
      std::string plain;
      blow.DecryptString(wire, plain);
      benchmark::DoNotOptimize(plain.data());
    }
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * stream.Wire.size()));
}

// Many short repetitions, interleaved (bench/ratio_main.h).
void Repeated(benchmark::internal::Benchmark* Case) {
  Case->Unit(benchmark::kMicrosecond)->MinTime(0.05)->Repetitions(15)->ReportAggregatesOnly(true);
}
BENCHMARK_CAPTURE(DecryptEach, Usual, Usual)->Apply(Repeated);
BENCHMARK_CAPTURE(Reader, PerMessage, PerMessage, Usual)->Apply(Repeated);
BENCHMARK_CAPTURE(Reader, Segments, Segments, Usual)->Apply(Repeated);
BENCHMARK_CAPTURE(Reader, Flood, Flood, Usual)->Apply(Repeated);
BENCHMARK_CAPTURE(DecryptEach, OneLetterNick, OneLetterNick)->Apply(Repeated);
BENCHMARK_CAPTURE(Reader, SegmentsOneLetterNick, Segments, OneLetterNick)->Apply(Repeated);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  if (!bench::RunInterleaved(argc, argv, reporter)) return 1;
  const struct {
    const char *Reader, *Baseline, *What;
  } cases[] = {
      {"Reader/PerMessage", "DecryptEach/Usual", "one read per message"},
      {"Reader/Segments", "DecryptEach/Usual", "reads of 1 to 1460 characters"},
      {"Reader/Flood", "DecryptEach/Usual", "reads of 64 KiB"},
      {"Reader/SegmentsOneLetterNick", "DecryptEach/OneLetterNick",
       "reads of 1 to 1460 characters, a peer with a one-letter nick"},
  };
  constexpr double Goal = 0.85;
  std::printf("stream: %d messages, %zu characters\n", MessageCount, Stream(Usual).Wire.size());
  for (const auto& c : cases) {
    const double reader = reporter.Of(c.Reader), baseline = reporter.Of(c.Baseline);
    if (reader <= 0 || baseline <= 0) continue;
    const double ratio = baseline / reader;
    std::printf("ratio reader/DecryptString throughput, %s (at least %.2f): %.3f, %s\n", c.What,
                Goal, ratio, bench::Verdict(ratio >= Goal));
  }
  return 0;
}
