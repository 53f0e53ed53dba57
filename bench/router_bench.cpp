// From Listen to the router's note in the transcript, and the longest stall of the window's
// event loop meanwhile (goal: at most 16 ms, one frame), behind a real router. Runs in the LAN
// namespace that bench/router_bench.sh makes; the router there speaks the protocol named by the
// first argument.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "chat/main.h"
#include "dialogs/setup.h"
#include "toolkit/testing.h"

namespace {

constexpr int kRounds = 5;
constexpr uint16_t kPort = 4711;

bool IsRouterNote(const std::string& Line) {
  return Line.starts_with("*** Port ") || Line.starts_with("*** No router ") ||
         Line.starts_with("*** The router ");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string how = argc > 1 ? argv[1] : "?";
  tk::InitForTests(argc, argv);
  Application->CreateForm(ChatForm);
  ChatForm->Show();
  tk::ProcessEvents();
  ChatOpenRouterPort = true;
  tk::SetModalHook([](TForm* Dialog) {
    auto* setup = dynamic_cast<Tsetupform*>(Dialog);
    if (!setup) return;
    setup->sport->SetText(std::to_string(kPort));
    setup->spasswd->SetText("bench");
    tk::Click(setup->Button2);
  });

  std::vector<double> ms;
  double longestStall = 0;
  std::string note;
  for (int round = 0; round < kRounds; ++round) {
    TStrings* lines = ChatForm->Memo2->Lines();
    lines->Clear();
    tk::StallWatch watch;
    const auto start = std::chrono::steady_clock::now();
    tk::ChooseMenuItem(ChatForm->Server1);
    const bool came = tk::ProcessEventsUntil([&] {
      for (int i = 0; i < lines->Count(); ++i)
        if (IsRouterNote(lines->Strings(i))) return note = lines->Strings(i), true;
      return false;
    });
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
    longestStall = std::max(longestStall, watch.LongestMs());
    if (!came) {
      std::printf("router, %s: no note within 5 s\n", how.c_str());
      return 1;
    }
    // Listening ends; the forwarding goes before the next round asks again.
    tk::ChooseMenuItem(ChatForm->Disconnect2);
    tk::ProcessEventsUntil([] { return false; }, 300);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("note: %s\n", note.c_str());
  std::printf(
      "router, %s: Listen to the note %.1f ms (median of %d, slowest %.1f ms), longest stall of "
      "the event loop %.1f ms (at most 16 ms)\n",
      how.c_str(), ms[ms.size() / 2], kRounds, ms.back(), longestStall);
  tk::SetModalHook(nullptr);
  delete ChatForm;
  ChatForm = nullptr;
  ClearChatSecrets();
  tk::FinishTests();
  return longestStall <= 16 ? 0 : 1;
}
