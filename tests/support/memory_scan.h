// Looks through the whole of this process's readable memory (the mappings that /proc/self/maps
// lists, read through /proc/self/mem) for a byte pattern: where copies of a secret are left.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace memscan {

// The addresses at which Pattern begins, but for Pattern's own.
inline std::vector<uintptr_t> Find(std::string_view Pattern) {
  std::vector<uintptr_t> found;
  if (Pattern.empty()) return found;
  std::ifstream maps("/proc/self/maps");
  struct TRange {
    uintptr_t From, To;
  };
  std::vector<TRange> ranges;
  for (std::string line; std::getline(maps, line);) {
    std::istringstream in(line);
    std::string span, perms, offset, device, inode, path;
    in >> span >> perms >> offset >> device >> inode;
    std::getline(in >> std::ws, path);
    if (perms.empty() || perms[0] != 'r' || path == "[vvar]" || path == "[vsyscall]" ||
        path.starts_with("/dev/"))
      continue;
    const std::size_t dash = span.find('-');
    ranges.push_back({std::stoul(span.substr(0, dash), nullptr, 16),
                      std::stoul(span.substr(dash + 1), nullptr, 16)});
  }
  const int mem = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  if (mem < 0) return found;
  // Read in pieces that overlap by the pattern's length, so that none is missed at a seam.
  constexpr std::size_t kPiece = 1 << 20;
  std::string buffer(kPiece + Pattern.size(), '\0');
  // Neither the pattern itself nor the buffer that the pieces are read into counts.
  const auto own = [&](uintptr_t Where) {
    const auto pattern = reinterpret_cast<uintptr_t>(Pattern.data());
    const auto read = reinterpret_cast<uintptr_t>(buffer.data());
    return (Where >= pattern && Where < pattern + Pattern.size()) ||
           (Where >= read && Where < read + buffer.size());
  };
  for (const TRange& range : ranges) {
    for (uintptr_t at = range.From; at < range.To; at += kPiece) {
      const std::size_t want = std::min<uintptr_t>(kPiece + Pattern.size() - 1, range.To - at);
      const ssize_t got = pread(mem, buffer.data(), want, static_cast<off_t>(at));
      if (got <= 0) break;
      const std::string_view piece(buffer.data(), static_cast<std::size_t>(got));
      for (std::size_t i = piece.find(Pattern); i != std::string_view::npos;
           i = piece.find(Pattern, i + 1)) {
        const uintptr_t where = at + i;
        if (i >= kPiece) break;  // found again in the next piece
        if (own(where)) continue;
        found.push_back(where);
      }
    }
  }
  // The buffer has held pieces with the pattern in them.
  std::fill(buffer.begin(), buffer.end(), '\0');
  close(mem);
  return found;
}

// The pattern of Text (UTF-8) as UTF-16 or UTF-32, little-endian, for ASCII text.
inline std::string Widened(std::string_view Ascii, std::size_t Width) {
  std::string out;
  for (const char c : Ascii) {
    out += c;
    out.append(Width - 1, '\0');
  }
  return out;
}

}  // namespace memscan
