// The desktop face linked into the program that shows it, for the tests and benchmarks that
// drive windows in their own process. It goes through the same table that the module exports
// (toolkit/qt/module.cpp, linked in beside this file), so that this folder names the face by
// the interface of desktop_module.h alone and the face's folder includes this one, not the
// other way round.
#include "toolkit/face/desktop_module.h"

extern "C" [[gnu::visibility("default")]] const tk::desktop::TModule nuvak_desktop_module;

namespace tk::desktop {

std::unique_ptr<ws::WidgetSet> MakeWidgetSet(int& argc, char** argv) {
  return nuvak_desktop_module.MakeWidgetSet(argc, argv);
}

}  // namespace tk::desktop

TDesktopProbe ProbeDesktop() {
  if (!tk::desktop::DesktopNamed()) return {};
  return nuvak_desktop_module.Probe();
}
