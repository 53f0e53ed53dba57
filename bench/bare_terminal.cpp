// The yardsticks for the terminal face's start-up: a bare ncurses program that draws one screen
// like the chat window's (a menu bar, a transcript, an input line and a status line) the
// plainest way ncurses offers, then waits for a key. It includes ncurses directly, unlike the
// program's code outside toolkit/, because it stands for what ncurses alone costs. Built with
// BARE_ON_QT, the same program also loads what the terminal face runs on besides (Qt Core's event
// loop, and Qt Network for the sockets) and waits for the key in that loop.
#include <ncurses.h>

#include <clocale>

#ifdef BARE_ON_QT
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTcpServer>
#endif

int main(int argc, char** argv) {
#ifdef BARE_ON_QT
  QCoreApplication app(argc, argv);
  QTcpServer server;  // unused but for loading Qt Network as the program does
#else
  (void)argc, (void)argv;
#endif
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
#ifdef BARE_ON_QT
  QSocketNotifier key(0, QSocketNotifier::Read);
  QObject::connect(&key, &QSocketNotifier::activated, &app, [] {
    getch();
    QCoreApplication::quit();
  });
  app.exec();
#else
  getch();
#endif
  endwin();
  return 0;
}
