// Floods that take longer than the everyday suite should: `make stress`. A peer writes as fast
// as it can from a thread of its own while the window reads on its one thread; every line must
// arrive, the transcript must stay bounded, and the window must answer afterwards.
#include <cstdio>
#include <fstream>
#include <thread>

#include "tests/support/chat_window_fixture.h"

namespace {

using chatpeer::WirePeer;

const std::string kPassword = "harbor lights";

// The resident memory of this process, in MiB.
double ResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kib = 0;
      status >> kib;
      return kib / 1024;
    }
  }
  return 0;
}

class FloodTest : public ChatWindowTest {
 protected:
  // The window listens, Peer comes in, writes Wire from a thread of its own, and the window reads
  // until its transcript holds Count lines more than the conversation's opening lines (FBefore:
  // the old protocol's warning and the peer's arrival).
  void Flood(WirePeer& Peer, const std::string& Wire, std::size_t Count) {
    const int port = StartListening(kPassword, "srv");
    ASSERT_TRUE(Peer.Connect(static_cast<uint16_t>(port)));
    ASSERT_TRUE(PeerHas(Peer, 1));
    ASSERT_TRUE(Until([&] { return LineCount() >= 2; }, 5000));
    FBefore = LineCount();
    const double before = ResidentMiB();
    {
      tk::StallWatch watch;
      std::thread writer([&] { Peer.Write(Wire); });
      const bool arrived = Until([&] { return LineCount() >= FBefore + Count; }, 300000);
      writer.join();
      ASSERT_TRUE(arrived) << LineCount() - FBefore << " of " << Count << " lines";
      tk::ProcessEvents();
      // Figures for the reader of the log; the goals are shown by `make bench`.
      std::printf(
          "%zu bytes in %zu messages; longest stall of the event loop %.1f ms; "
          "resident memory %.0f MiB before, %.0f MiB after\n",
          Wire.size(), Count, watch.LongestMs(), before, ResidentMiB());
    }
  }

  std::size_t FBefore = 0;
  std::size_t LineCount() const { return static_cast<std::size_t>(form->Memo2->Lines()->Count()); }
  const std::string& Line(std::size_t Index) const {
    return form->Memo2->Lines()->Strings(static_cast<int>(Index));
  }

  // Seals every plain text in order under the one key, as the peer's copy would.
  static std::string SealAll(const std::vector<std::string>& Plains) {
    TBlowfish blow(nullptr);
    blow.SetIVString(std::string(proto::VectorText));
    blow.SetKeyString(kPassword);
    std::string wire, one;
    for (const auto& plain : Plains) {
      blow.EncryptString(plain, one);
      wire += one;
    }
    return wire;
  }

  void ExpectAnswer(WirePeer& Peer) {
    const std::size_t heard = Peer.Lines.size();
    Send("after the flood");
    ASSERT_TRUE(PeerHas(Peer, heard + 1));
    EXPECT_EQ(Peer.Lines.back(), "< srv >: after the flood");
    EXPECT_TRUE(ErrorBoxes().empty());
  }
};

TEST_F(FloodTest, TenMegabytesOfMessagesAllArrive) {
  std::vector<std::string> plains;
  std::string wire;
  for (std::size_t n = 0; wire.size() < 10'000'000; n += 1000) {
    std::vector<std::string> some;
    for (std::size_t i = n; i < n + 1000; ++i)
      some.push_back("< flood >: " + std::to_string(i) + " " + std::string(150 + i % 97, 'f'));
    wire += SealAll(some);
    plains.insert(plains.end(), some.begin(), some.end());
  }
  ASSERT_LT(plains.size(), static_cast<std::size_t>(TChatForm::MaxTranscriptLines));

  WirePeer peer(kPassword);
  Flood(peer, wire, plains.size());
  ASSERT_EQ(LineCount(), FBefore + plains.size());
  for (std::size_t i = 0; i < plains.size(); ++i) ASSERT_EQ(Line(FBefore + i), plains[i]) << i;
  ExpectAnswer(peer);
}

TEST_F(FloodTest, TheTranscriptKeepsTheNewestHundredThousandLines) {
  constexpr std::size_t kMessages = 150'000;
  std::vector<std::string> plains;
  for (std::size_t i = 0; i < kMessages; ++i) plains.push_back("< f >: " + std::to_string(i));

  WirePeer peer(kPassword);
  // The last line comes when the transcript holds its most; wait for that line instead.
  const int port = StartListening(kPassword, "srv");
  ASSERT_TRUE(peer.Connect(static_cast<uint16_t>(port)));
  ASSERT_TRUE(PeerHas(peer, 1));
  std::thread writer([&] { peer.Write(SealAll(plains)); });
  const bool arrived =
      Until([&] { return LineCount() > 0 && Line(LineCount() - 1) == plains.back(); }, 300000);
  writer.join();
  ASSERT_TRUE(arrived);

  const std::size_t kept = TChatForm::MaxTranscriptLines;
  ASSERT_EQ(LineCount(), kept);
  for (std::size_t i = 0; i < kept; ++i) ASSERT_EQ(Line(i), plains[kMessages - kept + i]) << i;
  EXPECT_EQ(tk::ShownLines(form->Memo2).size(), kept);
  ExpectAnswer(peer);
}

}  // namespace
