// The terminal the face runs in, through ncurses: its modes while the program runs and as they
// were after, its title, its keys, its size.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/tui/curses.h"
#include "toolkit/tui/error_hold.h"
#include "toolkit/tui/input.h"
#include "toolkit/tui/terminal_title.h"

namespace tk::tui {

class TTerminal {
 public:
  // Takes over the terminal that In and Out are open on (TERM says which kind); raises
  // Exception when they are no terminal, or one that cannot place its cursor (TERM=dumb, a
  // kind not known here). The locale must be set already.
  TTerminal(FILE* In, FILE* Out);
  // As Restore.
  ~TTerminal();
  TTerminal(const TTerminal&) = delete;
  TTerminal& operator=(const TTerminal&) = delete;

  // Leaves the terminal as it was: mouse and focus reports off, the title back, the cursor
  // shown, the screen the shell had. Safe to call more than once, and from a terminate handler.
  void Restore();
  // Ctrl+Z: leaves the terminal as it was, stops the process, and takes the terminal again when
  // the shell continues it (`fg`).
  void Suspend();
  // Continued (SIGCONT), however the stop came: a SIGSTOP gives the terminal to the shell
  // without a word, and the shell leaves it in its own modes (cooked, echo, XON/XOFF), so the
  // program's modes are set again and everything is drawn afresh. Harmless when nothing changed.
  void Continue();
  // Draws everything afresh on the next update (Ctrl+L, after a stop).
  void Repaint();
  // Takes the size the terminal has now.
  void Resize();

  int InputFd() const { return fileno(FIn); }
  WINDOW* Window() const { return stdscr; }
  // Every input that waits, decoded. Ended tells that the terminal went away (end of input).
  std::vector<TInput> Read(bool& Ended);
  // How long a lone Esc still waits for a key to give Alt to, if one waits; and the Esc once
  // the wait is over.
  std::optional<long> EscapeWaitLeft() const;
  std::optional<TInput> ExpireEscape();

  // The main form's caption, as every control shows text (tk::VisibleText).
  void SetTitle(const std::string& Title);
  void Bell();
  // Sends what was drawn.
  void Update();

 private:
  // The modes that ncurses does not keep: focus reports, the mouse, the title, standard error
  // held.
  void Enter();
  void Leave();
  // Takes the terminal again after a stop.
  void TakeBack();
  void Send(const std::string& Bytes);

  FILE* FIn;
  FILE* FOut;
  SCREEN* FScreen = nullptr;
  TTitleCodes FTitle;
  std::string FTitleText;
  bool FFocusReports = false;
  bool FActive = false;
  TKeyDecoder FDecoder;
  TErrorHold FErrors;
};

}  // namespace tk::tui
