// Asks X and Wayland themselves whether the desktop named opens: Qt ends the program with an
// abort when it cannot open its display.
#include "toolkit/qt/face.h"

#include <wayland-client.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace {

std::string Variable(const char* Name) {
  const char* value = std::getenv(Name);
  return value ? value : "";
}

bool XOpens() {
  // Whatever is wrong (no server, no cookie, a name that does not parse), the connection comes
  // back in its error state rather than null, and the library prints nothing.
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool opened = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return opened;
}

bool WaylandOpens() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return false;
  wl_display_disconnect(display);
  return true;
}

struct TDisplay {
  bool Named = false;
  bool Opens = false;
  std::string Phrase;  // how the failure names it
};

TDisplay TryX() {
  TDisplay x;
  const std::string name = Variable("DISPLAY");
  x.Named = !name.empty();
  if (!x.Named) return x;
  x.Opens = XOpens();
  x.Phrase = "the X display \"" + name + "\" named by DISPLAY";
  return x;
}

TDisplay TryWayland() {
  TDisplay wayland;
  // A socket handed over by the compositor can be connected to only once: it stays Qt's.
  if (!Variable("WAYLAND_SOCKET").empty()) {
    wayland.Named = wayland.Opens = true;
    return wayland;
  }
  const std::string name = Variable("WAYLAND_DISPLAY");
  wayland.Named = !name.empty();
  if (!wayland.Named) return wayland;
  wayland.Opens = WaylandOpens();
  wayland.Phrase = "the Wayland display \"" + name + "\" named by WAYLAND_DISPLAY";
  return wayland;
}

TDesktopProbe Failed(const TDisplay& First, const TDisplay& Second) {
  TDesktopProbe probe{TDesktopProbe::TState::Unreachable, First.Phrase};
  if (Second.Named) probe.Failure += ", nor " + Second.Phrase;
  return probe;
}

}  // namespace

namespace tk::qt {

TDesktopProbe ProbeDesktop() {
  const std::string platform = Variable("QT_QPA_PLATFORM");
  if (!platform.empty()) {
    // The platform's name may carry options after a colon, or list fallbacks after semicolons;
    // the first entry is the one Qt tries first.
    const std::string_view first =
        std::string_view(platform).substr(0, platform.find_first_of(":;"));
    TDisplay needed;
    if (first == "xcb") needed = TryX();
    if (first == "wayland" || first.starts_with("wayland-")) needed = TryWayland();
    // A fallback list, or a platform that needs no display, is left to Qt.
    if (!needed.Named || needed.Opens || platform.find(';') != std::string::npos) {
      return {TDesktopProbe::TState::Reachable, ""};
    }
    return Failed(needed, TDisplay{});
  }

  const TDisplay wayland = TryWayland();
  const TDisplay x = TryX();
  if (!wayland.Named && !x.Named) return {};
  if (!wayland.Opens && !x.Opens) return wayland.Named ? Failed(wayland, x) : Failed(x, wayland);
  // Qt picks its platform from the session's type, not from what opens.
  if (wayland.Opens != x.Opens) setenv("QT_QPA_PLATFORM", wayland.Opens ? "wayland" : "xcb", 1);
  return {TDesktopProbe::TState::Reachable, ""};
}

}  // namespace tk::qt
