// The faces the program can show, and the one place that picks a widget set for one. This file
// belongs to the `toolkit` target, which brings the core and the backends together.
#include <memory>

#include "base/sysutils.h"
#include "toolkit/core/application.h"
#include "toolkit/core/widgetset.h"
#include "toolkit/face/desktop_module.h"
#include "toolkit/forms.h"

namespace tk::tui {
std::unique_ptr<ws::WidgetSet> MakeWidgetSet(int& argc, char** argv);
}

namespace {

struct Face {
  TFace face;
  tk::ws::Factory make;
};

// A backend joins with one line here; toolkit/CMakeLists.txt links its library when its
// directory has a CMakeLists.txt.
constexpr Face kFaces[] = {
    {TFace::Desktop, &tk::desktop::MakeWidgetSet},
    {TFace::Terminal, &tk::tui::MakeWidgetSet},
};

}  // namespace

void TApplication::Initialize(int& argc, char** argv, TFace Face) {
  if (Initialized()) return;
  for (const auto& [face, make] : kFaces) {
    if (face != Face) continue;
    tk::core::StartApplication(Face, make(argc, argv));
    return;
  }
  throw Exception(Face == TFace::Terminal ? "The terminal face is not built into this program."
                                          : "The desktop face is not built into this program.");
}
