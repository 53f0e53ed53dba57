#include "pty_screen.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <thread>

#include "base/textcodec.h"
#include "toolkit/core/application.h"
#include "toolkit/forms.h"
#include "toolkit/tui/input.h"
#include "toolkit/tui/screen.h"
#include "toolkit/tui/widgetset.h"

namespace tuitest {
namespace {

int gMaster = -1;
int gSlave = -1;
std::mutex gWrittenLock;
std::string gWritten;
std::atomic<bool> gStop{false};

// Reads what the face writes, so that the terminal's buffer never fills and blocks it.
void Drain() {
  char buffer[4096];
  while (!gStop) {
    pollfd p{gMaster, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = read(gMaster, buffer, sizeof buffer);
    if (n <= 0) continue;
    std::lock_guard<std::mutex> lock(gWrittenLock);
    gWritten.append(buffer, static_cast<std::size_t>(n));
  }
}

int Waiting() {
  int n = 0;
  ioctl(gSlave, FIONREAD, &n);
  return n;
}

}  // namespace

void Settle() {
  // Until the terminal holds no more input, and a few rounds after for what it set off.
  for (int round = 0, quiet = 0; round < 400 && quiet < 3; ++round) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    quiet = Waiting() == 0 ? quiet + 1 : 0;
    if (Waiting() > 0) usleep(1000);
  }
  // Drawn only when something asked for it, as the idle step does: a change that forgot to
  // ask shows here as a stale screen.
  if (tk::tui::Screen().Dirty()) tk::tui::DrawNow();
}

void Type(const std::string& Bytes) {
  ASSERT_EQ(write(gMaster, Bytes.data(), Bytes.size()), static_cast<ssize_t>(Bytes.size()));
  // The line discipline hands the bytes on at once; wait until the slave side has them.
  for (int i = 0; i < 200 && Waiting() == 0; ++i) usleep(1000);
  Settle();
}

void TypeEsc() {
  Type("\033");
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < tk::tui::TKeyDecoder::kEscapeWaitMs + 100)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  Settle();
}

void ResizeTo(int Cols, int Rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(Cols);
  size.ws_row = static_cast<unsigned short>(Rows);
  ioctl(gMaster, TIOCSWINSZ, &size);
  std::raise(SIGWINCH);
  Settle();
}

namespace {

// What ncurses holds in a cell: its characters and attributes.
struct Cell {
  std::wstring chars;
  attr_t attrs = 0;
};

Cell CellAt(int X, int Y) {
  cchar_t cell;
  mvwin_wch(stdscr, Y, X, &cell);
  wchar_t chars[CCHARW_MAX + 1] = {};
  Cell out;
  short pair;
  getcchar(&cell, chars, &out.attrs, &pair, nullptr);
  out.chars = chars;
  return out;
}

}  // namespace

std::string Row(int Y) {
  std::u32string text;
  for (int x = 0; x < COLS; ++x) {
    const Cell cell = CellAt(x, Y);
    for (wchar_t c : cell.chars) text.push_back(static_cast<char32_t>(c));
    // The cell after a wide character holds its second half.
    if (!cell.chars.empty() && wcwidth(cell.chars[0]) == 2) ++x;
  }
  while (!text.empty() && text.back() == U' ') text.pop_back();
  return tk::EncodeUtf8(text);
}

attr_t AttrAt(int X, int Y) {
  return CellAt(X, Y).attrs;
}

int CursorX() {
  const auto& cursor = tk::tui::Screen().Cursor();
  return cursor ? cursor->first : -1;
}

int CursorY() {
  const auto& cursor = tk::tui::Screen().Cursor();
  return cursor ? cursor->second : -1;
}

int FindRow(const std::string& Text) {
  for (int y = 0; y < LINES; ++y)
    if (Row(y).find(Text) != std::string::npos) return y;
  return -1;
}

int FindColumn(int Y, const std::string& Text) {
  const std::string row = Row(Y);
  const std::size_t at = row.find(Text);
  if (at == std::string::npos) return -1;
  // Columns, not bytes: count the cells of what comes before.
  const std::u32string before = tk::DecodeBytes(row.substr(0, at));
  int column = 0;
  for (char32_t c : before) column += std::max(0, wcwidth(static_cast<wchar_t>(c)));
  return column;
}

std::string Screenshot() {
  std::string out = "\n";
  for (int y = 0; y < LINES; ++y) out += "|" + Row(y) + "\n";
  return out;
}

// What was written is read on the drain's thread. The kernel hands what the program wrote on to
// the master side a little later, and the thread takes it from there: wait until the terminal
// holds none of it and the thread has taken nothing more for a few rounds in a row.
void Drained() {
  std::size_t seen = std::string::npos;
  for (int round = 0, quiet = 0; round < 500 && quiet < 3; ++round) {
    usleep(10000);
    int n = 0;
    ioctl(gMaster, FIONREAD, &n);
    std::size_t taken = 0;
    {
      std::lock_guard<std::mutex> lock(gWrittenLock);
      taken = gWritten.size();
    }
    quiet = n == 0 && taken == seen ? quiet + 1 : 0;
    seen = taken;
  }
}

int SlaveFd() {
  return gSlave;
}

std::string Written() {
  Drained();
  std::lock_guard<std::mutex> lock(gWrittenLock);
  return gWritten;
}

void ForgetWritten() {
  Drained();
  std::lock_guard<std::mutex> lock(gWrittenLock);
  gWritten.clear();
}

void WhileModal(const std::function<void()>& Start, const std::function<void()>& Inside) {
  // Once a form other than the main one is on top, with what it has drawn.
  QTimer watch;
  bool done = false;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const tk::tui::TLayer* top = tk::tui::Screen().Top();
    if (done || !top || top->IsMain()) return;
    done = true;
    watch.stop();
    Settle();
    Inside();
  });
  watch.start(5);
  // Never a test that hangs: a modal run still open after a while is ended.
  QTimer rescue;
  rescue.setSingleShot(true);
  QObject::connect(&rescue, &QTimer::timeout, [] {
    ADD_FAILURE() << "the modal run did not end";
    tk::tui::Screen().CloseAll();
  });
  rescue.start(5000);
  Start();
  EXPECT_TRUE(done) << "no modal form showed";
}

}  // namespace tuitest

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // As a terminal of an emulator in a UTF-8 locale.
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 24;
  if (openpty(&tuitest::gMaster, &tuitest::gSlave, nullptr, nullptr, &size) != 0) return 1;
  std::thread drain(tuitest::Drain);
#ifdef TUITEST_STDERR_ON_TERMINAL
  // Standard error goes where a shell's does: to the terminal the face draws on.
  dup2(tuitest::gSlave, STDERR_FILENO);
#endif
  FILE* in = fdopen(tuitest::gSlave, "r");
  FILE* out = fdopen(dup(tuitest::gSlave), "w");
  tk::core::StartApplication(TFace::Terminal, tk::tui::MakeWidgetSetOn(argc, argv, in, out));
  tuitest::Settle();
  const int rc = RUN_ALL_TESTS();
  Application->Finalize();
  usleep(100000);
  tuitest::gStop = true;
  drain.join();
  return rc;
}
