// The one place the terminal backend includes ncurses from: its wide-character API. (Not
// term.h: it defines every terminfo name, "tab" and "lines" among them, as a macro.)
#pragma once

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
