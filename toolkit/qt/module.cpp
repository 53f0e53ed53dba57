// The desktop face as a module: the one symbol that the program looks up after opening it.
#include "toolkit/face/desktop_module.h"
#include "toolkit/qt/face.h"

extern "C" [[gnu::visibility("default")]] const tk::desktop::TModule nuvak_desktop_module = {
    NUVAK_VERSION, &tk::qt::ProbeDesktop, &tk::qt::MakeWidgetSet};
