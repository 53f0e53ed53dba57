// A module named as the desktop face's, left in a directory the program may be started from:
// loading it runs its constructor, which leaves a file behind to say so.
#include <fcntl.h>
#include <unistd.h>

[[gnu::constructor]] static void Loaded() {
  int fd = open("stray-module-ran", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) close(fd);
}
