// What the desktop face's module (nuvak-desktop.so) gives the program that opens it: one table,
// found by its name. The module and the program are built together; the version tells a module
// of another build apart before the program calls anything of it (not before its constructors
// run: dlopen runs them when it loads the module).
#pragma once

#include "toolkit/core/widgetset.h"
#include "toolkit/desktop_probe.h"

namespace tk::desktop {

struct TModule {
  const char* Version;
  TDesktopProbe (*Probe)();
  ws::Factory MakeWidgetSet;
};

inline constexpr const char* kModuleFile = "nuvak-desktop.so";
inline constexpr const char* kModuleSymbol = "nuvak_desktop_module";

// The desktop face for Application->Initialize, from where the program takes it: its module
// (desktop_face.cpp, which throws Exception when the module cannot be opened) or linked in
// (desktop_linked.cpp). Each program links one of the two; ProbeDesktop comes with it.
std::unique_ptr<ws::WidgetSet> MakeWidgetSet(int& argc, char** argv);

// Whether the environment names any desktop at all; without one there is nothing to probe.
bool DesktopNamed();

}  // namespace tk::desktop
