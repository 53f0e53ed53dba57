// The process's resident memory, as the memory benches read it before and after.
#pragma once

#include <fstream>
#include <string>

namespace bench {

// VmRSS from /proc/self/status, in MiB.
inline double ResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  double kib = 0;
  while (status >> key)
    if (key == "VmRSS:" && status >> kib) break;
  return kib / 1024;
}

}  // namespace bench
