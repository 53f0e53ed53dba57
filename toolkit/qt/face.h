// The desktop face's two entry points, as the module exports them and as the tests link them.
#pragma once

#include <memory>

#include "toolkit/core/widgetset.h"
#include "toolkit/desktop_probe.h"

namespace tk::qt {

TDesktopProbe ProbeDesktop();
std::unique_ptr<ws::WidgetSet> MakeWidgetSet(int& argc, char** argv);

}  // namespace tk::qt
