// From Listen to the router's note in the transcript, and the longest stall of the window's
// event loop meanwhile (goal: at most 16 ms, one frame), behind a real router. The yardstick is
// the same Listen with "Open the port on the router" off, watched for as long: on a machine
// shared with others, the part of a stall that is not ours. Runs in the LAN namespace that
// bench/router_bench.sh makes; the router there speaks the protocol named by the argument.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "chat/main.h"
#include "dialogs/setup.h"
#include "toolkit/testing/testing.h"

namespace {

constexpr int kRounds = 5;
constexpr uint16_t kPort = 4711;
using Clock = std::chrono::steady_clock;

bool IsRouterNote(const std::string& Line) {
  return Line.starts_with("*** Port ") || Line.starts_with("*** No router ") ||
         Line.starts_with("*** The router ");
}

struct Round {
  bool noted = false;
  double ms = 0, stallMs = 0;
  std::string note;
};

// Listen through the dialog; with the box on, until the note comes; with it off, for WatchMs.
Round Listen(bool Ask, double WatchMs) {
  Round round;
  Clock::time_point pressed;
  tk::SetModalHook([&](TForm* Dialog) {
    auto* setup = dynamic_cast<Tsetupform*>(Dialog);
    if (!setup) return;
    setup->sport->SetText(std::to_string(kPort));
    setup->spasswd->SetText("bench");
    setup->CheckBox3->SetChecked(Ask);
    pressed = Clock::now();
    tk::Click(setup->Button2);
  });
  TStrings* lines = ChatForm->Memo2->Lines();
  lines->Clear();
  // The dialog is made and shown before Listen; the watch counts from the request on.
  tk::ChooseMenuItem(ChatForm->Server1);
  tk::StallWatch watch;
  round.noted = tk::ProcessEventsUntil(
      [&] {
        for (int i = 0; i < lines->Count(); ++i) {
          if (IsRouterNote(lines->Strings(i))) {
            round.note = lines->Strings(i);
            return true;
          }
        }
        return !Ask &&
               std::chrono::duration<double, std::milli>(Clock::now() - pressed).count() >= WatchMs;
      },
      6000);
  round.ms = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
  round.stallMs = watch.LongestMs();
  // Listening ends; the forwarding goes before the next round asks again.
  tk::ChooseMenuItem(ChatForm->Disconnect2);
  tk::ProcessEventsUntil([] { return false; }, 300);
  tk::SetModalHook(nullptr);
  return round;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string how = argc > 1 ? argv[1] : "?";
  tk::InitForTests(argc, argv);
  Application->CreateForm(ChatForm);
  ChatForm->Show();
  tk::ProcessEvents();

  std::vector<double> ms;
  double stall = 0, yardstick = 0;
  std::string note;
  for (int i = 0; i < kRounds; ++i) {
    const Round asked = Listen(true, 0);
    if (!asked.noted) {
      std::printf("router, %s: no note within the wait\n", how.c_str());
      return 1;
    }
    note = asked.note;
    ms.push_back(asked.ms);
    stall = std::max(stall, asked.stallMs);
    yardstick = std::max(yardstick, Listen(false, asked.ms).stallMs);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("note: %s\n", note.c_str());
  std::printf(
      "router, %s: Listen to the note %.1f ms (median of %d, slowest %.1f ms); longest stall of "
      "the event loop %.1f ms (at most 16 ms), %.1f ms with the box off\n",
      how.c_str(), ms[ms.size() / 2], kRounds, ms.back(), stall, yardstick);
  delete ChatForm;
  ChatForm = nullptr;
  ClearChatSecrets();
  tk::FinishTests();
  return 0;
}
