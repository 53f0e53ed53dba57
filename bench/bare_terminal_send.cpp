// The yardstick for Enter in the terminal face, for information: a bare program in a terminal
// that sends fixed bytes to a loopback peer each time Enter comes, and does nothing else. Its key
// takes the way that nuvak's takes (the pseudo-terminal, ncurses reading it, the program woken
// by poll) but no work of a program's own.
// It echoes what is typed and clears its line after sending, as an input line would, so that
// the bench sees each step drawn.
// Usage: bare_terminal_send port hex-of-the-bytes
#include <arpa/inet.h>
#include <ncurses.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

std::string FromHex(const char* Hex) {
  std::string bytes;
  for (const char* p = Hex; p[0] && p[1]; p += 2)
    bytes.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
  return bytes;
}

int Connect(int Port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(Port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 ? fd : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int fd = Connect(std::atoi(argv[1]));
  if (fd < 0) return 1;
  const std::string bytes = FromHex(argv[2]);
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  mvaddstr(0, 0, "bare terminal send");
  move(1, 0);
  refresh();
  for (bool running = true; running;) {
    pollfd key{STDIN_FILENO, POLLIN, 0};
    if (poll(&key, 1, -1) < 0) break;
    for (int c; running && (c = getch()) != ERR;) {
      if (c == '\r' || c == '\n' || c == KEY_ENTER) {
        send(fd, bytes.data(), bytes.size(), 0);
        move(1, 0);
        clrtoeol();
      } else if (c >= ' ' && c < 127) {
        addch(static_cast<chtype>(c));
      }
      running = c != 4;  // Ctrl+D
    }
    refresh();
  }
  endwin();
  close(fd);
  return 0;
}
