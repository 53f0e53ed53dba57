// What secure frames that never complete make a session hold: 16 sessions, each past its
// handshake, receive a frame head that promises 4 MiB and then 4 MiB - 1 byte of the frame, in
// reads of 8 KiB as a window takes them. Prints the resident memory they add against what was
// sent (goal: at most 1.25 times). Run by `make bench`.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/resident_memory.h"
#include "protocol/secure_session.h"

using namespace proto;

namespace {

constexpr int Sessions = 16;
constexpr std::size_t Promised = std::size_t{4} << 20;
constexpr double Goal = 1.25;

using bench::ResidentMiB;

// A responder that has met its initiator.
std::unique_ptr<TSecureSession> Open() {
  TSecureSession initiator(TSecureRole::Initiator, "harbor lights");
  auto responder = std::make_unique<TSecureSession>(TSecureRole::Responder, "harbor lights");
  const std::string msg2 = responder->Receive(initiator.Hello()).Send;
  responder->Receive(initiator.Receive(msg2).Send);
  return responder;
}

}  // namespace

int main() {
  std::vector<std::unique_ptr<TSecureSession>> sessions;
  for (int i = 0; i < Sessions; ++i) sessions.push_back(Open());
  const std::string head{static_cast<char>(Promised >> 24), static_cast<char>(Promised >> 16),
                         static_cast<char>(Promised >> 8), static_cast<char>(Promised)};
  const std::string read(8192, 'c');
  const double before = ResidentMiB();
  for (auto& session : sessions) {
    session->Receive(head);
    std::size_t sent = 0;
    for (; sent + read.size() < Promised; sent += read.size()) session->Receive(read);
    session->Receive(std::string(Promised - 1 - sent, 'c'));
    if (session->State() != TSecureSession::TState::Open) {
      std::printf("a session closed before its frame was whole\n");
      return 1;
    }
  }
  const double more = ResidentMiB() - before;
  const double ratio = more / (Sessions * Promised / double(1 << 20));
  std::printf(
      "flood, %d secure frames that promise 4 MiB, each holding 4 MiB - 1 byte: %.0f MiB more, "
      "%.2f times what was sent (at most %.2f): %s\n",
      Sessions, more, ratio, Goal, ratio <= Goal ? "met" : "MISSED");
  return ratio <= Goal ? 0 : 1;
}
