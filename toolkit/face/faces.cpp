// The faces the program can show, and the one place that picks a widget set for one. This file
// belongs to the `toolkit` target, which brings the core and the faces together.
#include <malloc.h>

#include <cstdlib>
#include <memory>

#include "base/sysutils.h"
#include "toolkit/core/application.h"
#include "toolkit/core/widgetset.h"
#include "toolkit/face/desktop_module.h"
#include "toolkit/forms.h"

namespace tk::desktop {

namespace {
bool Named(const char* Variable) {
  const char* value = std::getenv(Variable);
  return value && *value;
}
}  // namespace

bool DesktopNamed() {
  return Named("QT_QPA_PLATFORM") || Named("WAYLAND_SOCKET") || Named("WAYLAND_DISPLAY") ||
         Named("DISPLAY");
}

}  // namespace tk::desktop

namespace tk::tui {
std::unique_ptr<ws::WidgetSet> MakeWidgetSet(int& argc, char** argv);
}

namespace {

struct Face {
  TFace face;
  tk::ws::Factory make;
};

// A face joins with one line here and its folder's library, which toolkit/CMakeLists.txt links.
constexpr Face kFaces[] = {
    {TFace::Desktop, &tk::desktop::MakeWidgetSet},
    {TFace::Terminal, &tk::tui::MakeWidgetSet},
};

}  // namespace

void TApplication::Initialize(int& argc, char** argv, TFace Face) {
  if (Initialized()) return;
  // Lines of megabytes that a peer sends come and go in a memo: each block of 1 MiB or more is a
  // mapping of its own, given back to the system when it is freed, so that the memory held
  // follows what the memos keep. (Left to itself, the allocator raises this threshold after the
  // first such block is freed, and their space stays with the process.)
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  for (const auto& [face, make] : kFaces) {
    if (face != Face) continue;
    tk::core::StartApplication(Face, make(argc, argv));
    return;
  }
  throw Exception(Face == TFace::Terminal ? "The terminal face is not built into this program."
                                          : "The desktop face is not built into this program.");
}
