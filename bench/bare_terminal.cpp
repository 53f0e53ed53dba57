// The yardstick for the terminal face's start-up: a bare ncurses program that draws one screen
// like the chat window's (a menu bar, a transcript, an input line and a status line) the
// plainest way ncurses offers, then waits for a key. It includes ncurses directly, unlike the
// program's code outside toolkit/, because it stands for what ncurses alone costs.
#include <ncurses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  attron(A_REVERSE);
  mvhline(0, 0, ' ', COLS);
  mvaddstr(0, 1, "Mode  About");
  mvhline(LINES - 1, 0, ' ', COLS);
  attroff(A_REVERSE);
  mvhline(LINES - 3, 0, ACS_HLINE, COLS);
  move(LINES - 2, 0);
  refresh();
  getch();
  endwin();
  return 0;
}
