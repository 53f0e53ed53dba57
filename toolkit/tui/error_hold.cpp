/*
 * Redirects standard error into an anonymous file while it is a terminal; on release, puts the
 * saved descriptor back and copies the file's tail there. Hold and Release go in pairs, and an
 * FSaved of zero or more marks the held state.
 */
#include "toolkit/tui/error_hold.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tk::tui {
namespace {

// A file that is no name anywhere, so nothing is left behind however the program ends.
int AnonymousFile() {
  const int fd = memfd_create("nuvak-stderr", MFD_CLOEXEC);
  if (fd >= 0) return fd;
  // If memfd_create fails, an unnamed O_TMPFILE in TMPDIR or /tmp is used instead.
  const char* dir = std::getenv("TMPDIR");
  return open(dir && *dir ? dir : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

void WriteAll(int Fd, const char* Data, std::size_t Size) {
  while (Size > 0) {
    const ssize_t n = write(Fd, Data, Size);
    if (n <= 0) return;
    Data += n;
    Size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void TErrorHold::Hold() {
  if (FSaved >= 0 || !isatty(STDERR_FILENO)) return;
  const int file = AnonymousFile();
  if (file < 0) return;
  // Flushed first, so output buffered before the switch goes to the terminal rather than into the
  // file.
  std::fflush(stderr);
  const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved < 0 || dup2(file, STDERR_FILENO) < 0) {
    if (saved >= 0) close(saved);
    close(file);
    return;
  }
  FSaved = saved;
  FFile = file;
}

void TErrorHold::Release() {
  if (FSaved < 0) return;
  std::fflush(stderr);
  dup2(FSaved, STDERR_FILENO);
  close(FSaved);
  FSaved = -1;
  struct stat info {};
  if (fstat(FFile, &info) == 0 && info.st_size > 0) {
    const auto size = static_cast<std::size_t>(info.st_size);
    // Only the last kMostKept bytes are copied: a 3 MiB file is read from offset 2 MiB.
    const std::size_t from = size > kMostKept ? size - kMostKept : 0;
    std::vector<char> kept(size - from);
    const ssize_t n = pread(FFile, kept.data(), kept.size(), static_cast<off_t>(from));
    if (n > 0) WriteAll(STDERR_FILENO, kept.data(), static_cast<std::size_t>(n));
  }
  close(FFile);
  FFile = -1;
}

}  // namespace tk::tui
