// Signals as bytes on a pipe that the event loop watches, for both faces: the handlers only write
// the signal's number, everything else happens in the loop.
#pragma once

#include <csignal>
#include <vector>

namespace tk::net {

class TSignalPipe {
 public:
  // Catches Signals until destroyed; the handlers that were there before come back then.
  explicit TSignalPipe(std::vector<int> Signals);
  ~TSignalPipe();
  TSignalPipe(const TSignalPipe&) = delete;
  TSignalPipe& operator=(const TSignalPipe&) = delete;

  // Readable whenever a signal came.
  int ReadFd() const { return FFds[0]; }
  // The signals that came since the last call, in order (each once per delivery, as far as
  // the pipe holds them).
  std::vector<int> Take();

 private:
  int FFds[2] = {-1, -1};
  std::vector<int> FSignals;
  std::vector<struct sigaction> FPrevious;
};

}  // namespace tk::net
