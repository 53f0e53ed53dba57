// The one place the terminal backend includes ncurses from: its wide-character API. (Not
// term.h: it defines every terminfo name, "tab" and "lines" among them, as a macro.)
#pragma once

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
// Functions, not macros, for the calls on the standard screen: Qt's timeout(), clear() and
// move() must stay what they are where both are seen.
#ifndef NCURSES_NOMACROS
#define NCURSES_NOMACROS 1
#endif
#include <curses.h>
