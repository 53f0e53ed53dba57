#include "toolkit/tui/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "base/sysutils.h"
#include "base/textcodec.h"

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
  const char* given = std::getenv("TERM");
  const std::string kind = given && *given ? std::string("\"") + given + "\"" : "(no TERM)";
  const std::string goOn =
      ": run it with TERM=xterm-256color (or the kind your terminal is), or in a window";
  FScreen = newterm(nullptr, Out, In);
  if (!FScreen) throw Exception("The terminal type " + kind + " is not known here" + goOn);
  set_term(FScreen);
  // A terminal that cannot place its cursor cannot show a window of text.
  if (!TerminfoString("cup")) {
    endwin();
    delscreen(FScreen);
    FScreen = nullptr;
    throw Exception("The terminal type " + kind + " cannot place its cursor" + goOn);
  }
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
  FErrors.Hold();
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
    FErrors.Release();
    return;
  }
  Leave();
  if (!FTitle.Restore.empty())
    Send(FTitle.Restore);
  else if (!FTitleText.empty())
    Send(TitleSequence(FTitle, ""));
  curs_set(1);
  endwin();
  // What was held goes out under the shell's screen, where it stays readable.
  FErrors.Release();
}

void TTerminal::Suspend() {
  Leave();
  curs_set(1);
  endwin();
  FErrors.Release();
  // Stopped with the default action; the handler that turns signals into events comes back.
  struct sigaction stop {
  }, previous{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, &previous);
  ::raise(SIGTSTP);
  ::sigaction(SIGTSTP, &previous, nullptr);
  TakeBack();
}

void TTerminal::Continue() {
  // Not once the terminal was given back for good (Restore), nor twice after Ctrl+Z.
  if (FScreen && FActive) TakeBack();
}

void TTerminal::TakeBack() {
  // The line discipline as the program set it (raw, no echo, no flow control), and the keypad
  // mode with it; the modes that ncurses does not keep; the size, which may have changed.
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
  if (auto escape = FDecoder.Expire(now)) out.push_back(*escape);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const TRaw& r = raw[i];
    if (auto in = FDecoder.Feed(r.Status, r.Value, now, i + 1 < raw.size(),
                                r.HasMouse ? &r.Mouse : nullptr))
      out.push_back(*in);
  }
  return out;
}

std::optional<long> TTerminal::EscapeWaitLeft() const {
  const std::optional<long> since = FDecoder.EscapeWaiting();
  if (!since) return std::nullopt;
  return std::max(0L, *since + TKeyDecoder::kEscapeWaitMs - NowMs());
}

std::optional<TInput> TTerminal::ExpireEscape() {
  return FDecoder.Expire(NowMs());
}

void TTerminal::SetTitle(const std::string& Title) {
  if (Title == FTitleText) return;
  FTitleText = Title;
  Send(TitleSequence(FTitle, EncodeUtf8(VisibleText(Title))));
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
