#include "toolkit/tui/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "base/sysutils.h"

namespace tk::tui {
namespace {

long NowMs() {
  using namespace std::chrono;
  return static_cast<long>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

const char* TerminfoString(const char* Name) {
  char* value = tigetstr(Name);
  return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

}  // namespace

TTerminal::TTerminal(FILE* In, FILE* Out) : FIn(In), FOut(Out) {
  if (!isatty(fileno(In)) || !isatty(fileno(Out)))
    throw Exception("The terminal face needs a terminal on its input and output.");
  FScreen = newterm(nullptr, Out, In);
  if (!FScreen) {
    const char* term = std::getenv("TERM");
    throw Exception(std::string("The terminal type \"") + (term ? term : "") +
                    "\" is not known here.");
  }
  set_term(FScreen);
  // Raw: Ctrl+C, Ctrl+Z, Ctrl+Q and Ctrl+S come as keys (no flow control stops the output).
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  // Terminals send Alt+key as Esc and the key at once; a lone Esc need not wait long.
  set_escdelay(25);
  // Scrolling the transcript by a line moves what is there instead of drawing it anew.
  idlok(stdscr, TRUE);
  idcok(stdscr, TRUE);
  define_key("\033[I", kKeyFocusIn);
  define_key("\033[O", kKeyFocusOut);
  // Clicks and the wheel only: dragging stays the terminal's own (Shift+drag elsewhere).
  mouseinterval(0);
  const std::string_view term = termname() ? termname() : "";
  FFocusReports = term.substr(0, 5) != "linux";
  FTitle = TitleCodes(term, TerminfoString("tsl"), TerminfoString("fsl"));
  Send(FTitle.Save);
  Enter();
}

TTerminal::~TTerminal() {
  Restore();
  if (FScreen) delscreen(FScreen);
}

void TTerminal::Enter() {
  mousemask(BUTTON1_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
  if (FFocusReports) Send("\033[?1004h");
  if (!FTitleText.empty()) Send(TitleSequence(FTitle, FTitleText));
  FActive = true;
}

void TTerminal::Leave() {
  if (!FActive) return;
  FActive = false;
  mousemask(0, nullptr);
  if (FFocusReports) Send("\033[?1004l");
}

void TTerminal::Restore() {
  if (!FScreen || isendwin()) {
    Leave();
    return;
  }
  Leave();
  if (!FTitle.Restore.empty())
    Send(FTitle.Restore);
  else if (!FTitleText.empty())
    Send(TitleSequence(FTitle, ""));
  curs_set(1);
  endwin();
}

void TTerminal::Suspend() {
  Leave();
  curs_set(1);
  endwin();
  // Stopped with the default action; the handler that turns signals into events comes back.
  struct sigaction stop {
  }, previous{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, &previous);
  ::raise(SIGTSTP);
  ::sigaction(SIGTSTP, &previous, nullptr);
  // Continued: the terminal's modes come back with the next refresh.
  reset_prog_mode();
  Enter();
  Resize();
  Repaint();
}

void TTerminal::Repaint() {
  clearok(curscr, TRUE);
}

void TTerminal::Resize() {
  struct winsize size {};
  if (ioctl(fileno(FOut), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resizeterm(size.ws_row, size.ws_col);
}

std::vector<TInput> TTerminal::Read(bool& Ended) {
  struct TRaw {
    int Status;
    wint_t Value;
    MEVENT Mouse;
    bool HasMouse;
  };
  std::vector<TRaw> raw;
  for (;;) {
    TRaw r{};
    r.Status = wget_wch(stdscr, &r.Value);
    if (r.Status == ERR) break;
    if (r.Status == KEY_CODE_YES && r.Value == KEY_MOUSE) r.HasMouse = getmouse(&r.Mouse) == OK;
    raw.push_back(r);
  }
  // A terminal that went away stays readable with nothing to read.
  int waiting = 0;
  Ended = raw.empty() && ioctl(fileno(FIn), FIONREAD, &waiting) == 0 && waiting == 0;
  std::vector<TInput> out;
  const long now = NowMs();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const TRaw& r = raw[i];
    if (auto in = FDecoder.Feed(r.Status, r.Value, now, i + 1 < raw.size(),
                                r.HasMouse ? &r.Mouse : nullptr))
      out.push_back(*in);
  }
  return out;
}

void TTerminal::SetTitle(const std::string& Title) {
  if (Title == FTitleText) return;
  FTitleText = Title;
  Send(TitleSequence(FTitle, Title));
}

void TTerminal::Bell() {
  beep();
}

void TTerminal::Update() {
  doupdate();
}

void TTerminal::Send(const std::string& Bytes) {
  if (Bytes.empty()) return;
  // After ncurses has sent what it holds, so the two never interleave.
  fflush(FOut);
  (void)!::write(fileno(FOut), Bytes.data(), Bytes.size());
}

}  // namespace tk::tui
