// A program run in a pseudo-terminal of the bench's own, as a terminal emulator runs it: the
// bench types into it and reads every byte it draws, with the time each burst ended. The
// terminal benches measure nuvak's terminal face this way from outside.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

using TClock = std::chrono::steady_clock;

class TPtyTerminal {
 public:
  TPtyTerminal() = default;
  TPtyTerminal(const TPtyTerminal&) = delete;
  TPtyTerminal& operator=(const TPtyTerminal&) = delete;
  ~TPtyTerminal() { Stop(); }

  // Starts Argv in a Columns x Rows terminal of kind "xterm-256color", in an environment
  // without a desktop; returns when it runs. Started is when the fork happened.
  bool Start(const std::vector<std::string>& Argv, int Columns, int Rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(Columns);
    size.ws_row = static_cast<unsigned short>(Rows);
    Started = TClock::now();
    FPid = forkpty(&FMaster, nullptr, nullptr, &size);
    if (FPid < 0) return false;
    if (FPid == 0) {
      std::vector<char*> args;
      for (const std::string& arg : Argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("WAYLAND_SOCKET");
      unsetenv("QT_QPA_PLATFORM");
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      execv(args[0], args.data());
      _exit(127);
    }
    return true;
  }

  // Types Bytes as the keyboard would.
  void Type(const std::string& Bytes) {
    for (std::size_t at = 0; at < Bytes.size();) {
      const ssize_t n = write(FMaster, Bytes.data() + at, Bytes.size() - at);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  }

  // Reads what the program draws until it has drawn nothing for Quiet, or for at most Limit
  // in all. Returns the bytes; LastByte is when the last of them came (Started if none did).
  std::string ReadUntilQuiet(std::chrono::milliseconds Quiet,
                             std::chrono::milliseconds Limit = std::chrono::seconds(10)) {
    std::string drawn;
    LastByte = Started;
    bool any = false;
    const auto end = TClock::now() + Limit;
    for (;;) {
      const auto now = TClock::now();
      if (now >= end) break;
      auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
      if (any && Quiet < wait) wait = Quiet;
      pollfd readable{FMaster, POLLIN, 0};
      if (poll(&readable, 1, static_cast<int>(wait.count())) <= 0) {
        if (any) break;
        continue;
      }
      char buffer[65536];
      const ssize_t n = read(FMaster, buffer, sizeof buffer);
      if (n <= 0) break;  // the program ended
      drawn.append(buffer, static_cast<std::size_t>(n));
      LastByte = TClock::now();
      any = true;
    }
    return drawn;
  }

  // Ends the program: SIGTERM, which it takes as closing its window, then waits.
  void Stop() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      const auto end = TClock::now() + std::chrono::seconds(5);
      while (waitpid(FPid, nullptr, WNOHANG) == 0) {
        if (TClock::now() > end) {
          kill(FPid, SIGKILL);
          waitpid(FPid, nullptr, 0);
          break;
        }
        ReadUntilQuiet(std::chrono::milliseconds(10), std::chrono::milliseconds(20));
      }
      FPid = -1;
    }
    if (FMaster >= 0) close(FMaster);
    FMaster = -1;
  }

  TClock::time_point Started{};
  TClock::time_point LastByte{};

 private:
  pid_t FPid = -1;
  int FMaster = -1;
};

}  // namespace bench
