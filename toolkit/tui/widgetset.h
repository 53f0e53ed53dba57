// The terminal face's widget set: ncurses peers for the toolkit's controls, on Qt's core event
// loop.
#pragma once

#include <cstdio>
#include <memory>

#include "toolkit/core/widgetset.h"

namespace tk::tui {

// On the process's own terminal (standard input and output). Sets the locale from the
// environment, makes the QCoreApplication, takes over the terminal; raises Exception when
// there is no terminal to take.
std::unique_ptr<ws::WidgetSet> MakeWidgetSet(int& argc, char** argv);
// The same on the terminal that In and Out are open on (a pseudo-terminal of the caller's).
std::unique_ptr<ws::WidgetSet> MakeWidgetSetOn(int& argc, char** argv, FILE* In, FILE* Out);

// Draws what changed now, rather than when the loop is next idle; sends it to the terminal.
void DrawNow();

}  // namespace tk::tui
