/*
 * Turns each caught signal into one byte on a nonblocking pipe. The handler only writes the signal
 * number to the write end, and Take drains the read end from the event loop. The constructor
 * installs the handler and saves the earlier actions; the destructor restores those before closing
 * the pipe.
 */
#include "toolkit/net/signal_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace tk::net {
namespace {

// One pipe per process: a handler has nowhere else to find it.
volatile sig_atomic_t gWriteFd = -1;

void OnSignal(int Signal) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(Signal);
  // On a full pipe the write fails instead of blocking, and the byte is lost. errno is restored
  // because the handler interrupts arbitrary code.
  if (gWriteFd >= 0) (void)!::write(gWriteFd, &byte, 1);
  errno = saved;
}

}  // namespace

TSignalPipe::TSignalPipe(std::vector<int> Signals) : FSignals(std::move(Signals)) {
  if (::pipe2(FFds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2 failed");
  gWriteFd = FFds[1];
  FPrevious.resize(FSignals.size());
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < FSignals.size(); ++i)
    ::sigaction(FSignals[i], &action, &FPrevious[i]);
}

TSignalPipe::~TSignalPipe() {
  for (std::size_t i = 0; i < FSignals.size(); ++i)
    ::sigaction(FSignals[i], &FPrevious[i], nullptr);
  gWriteFd = -1;
  ::close(FFds[0]);
  ::close(FFds[1]);
}

std::vector<int> TSignalPipe::Take() {
  std::vector<int> out;
  unsigned char buffer[64];
  for (;;) {
    const ssize_t n = ::read(FFds[0], buffer, sizeof buffer);
    // Ends at an empty pipe, where the nonblocking read fails, or on any error.
    if (n <= 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  return out;
}

}  // namespace tk::net
