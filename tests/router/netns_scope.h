// The test's own network namespaces, reached by name: a socket made inside a scope belongs to
// that namespace for good, so one test process plays peers that stand elsewhere.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace routertest {

// The value of an environment variable that the test script sets; empty when unset.
inline std::string Env(const char* Name) {
  const char* value = std::getenv(Name);
  return value ? value : "";
}

// Moves this thread into the namespace Name until the scope ends.
class InNetns {
 public:
  explicit InNetns(const std::string& Name) {
    FBack = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = open(("/run/netns/" + Name).c_str(), O_RDONLY | O_CLOEXEC);
    if (FBack < 0 || target < 0 || setns(target, CLONE_NEWNET) != 0) {
      if (target >= 0) close(target);
      throw std::runtime_error("cannot enter network namespace " + Name);
    }
    close(target);
  }
  ~InNetns() {
    setns(FBack, CLONE_NEWNET);
    close(FBack);
  }
  InNetns(const InNetns&) = delete;
  InNetns& operator=(const InNetns&) = delete;

 private:
  int FBack = -1;
};

// Runs a program (no shell) and returns what it printed.
inline std::string Output(const std::vector<std::string>& Argv) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  std::vector<char*> argv;
  for (const std::string& a : Argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  close(pipeFds[0]);
  if (spawned != 0) throw std::runtime_error("cannot run " + Argv[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

}  // namespace routertest
