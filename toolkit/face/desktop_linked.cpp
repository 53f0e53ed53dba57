// The desktop face linked into the program that shows it, for the tests and benchmarks that
// drive windows in their own process.
#include "toolkit/face/desktop_module.h"
#include "toolkit/qt/face.h"

namespace tk::desktop {

std::unique_ptr<ws::WidgetSet> MakeWidgetSet(int& argc, char** argv) {
  return qt::MakeWidgetSet(argc, argv);
}

}  // namespace tk::desktop

TDesktopProbe ProbeDesktop() {
  if (!tk::desktop::DesktopNamed()) return {};
  return tk::qt::ProbeDesktop();
}
