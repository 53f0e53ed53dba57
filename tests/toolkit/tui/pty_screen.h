// The terminal face on a pseudo-terminal of the test's own: Application runs the terminal
// widget set on its slave side; the test types into the master side, reads what was drawn back
// from ncurses' screen, and keeps every byte the face wrote to the terminal.
#pragma once

#include <functional>
#include <string>

#include "toolkit/tui/curses.h"

namespace tuitest {

// Types Bytes at the terminal (keys as the terminal sends them) and lets the event loop handle
// them.
void Type(const std::string& Bytes);
// Types a lone Esc and lets its wait pass (a key typed within it would take Alt), so that it
// acts as Esc.
void TypeEsc();
// Lets the event loop handle what waits, then draws what changed.
void Settle();
// Gives the terminal a new size and tells the face as the system does (SIGWINCH).
void ResizeTo(int Cols, int Rows);

// The screen as drawn: a row's text (UTF-8, a wide character once, trailing blanks cut), the
// attributes of a cell, and where the cursor stands (-1 when it is hidden).
std::string Row(int Y);
attr_t AttrAt(int X, int Y);
int CursorX();
int CursorY();
// The row whose text contains Text, or -1; the column where it begins.
int FindRow(const std::string& Text);
int FindColumn(int Y, const std::string& Text);

// The whole screen, a row a line, for the message of a failed check.
std::string Screenshot();

// The terminal's slave side, where the face runs.
int SlaveFd();

// Everything the face wrote to the terminal so far.
std::string Written();
void ForgetWritten();

// Runs Inside once a modal run has begun (after Start started it) and has drawn; Inside must
// close the modal form. If it does not, the form is closed after a few seconds so that the
// test ends.
void WhileModal(const std::function<void()>& Start, const std::function<void()>& Inside);

}  // namespace tuitest
