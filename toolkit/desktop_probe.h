// Whether the graphical desktop that the environment names can be opened, found out before the
// windowing system starts: Qt ends the program with an abort when it cannot open its display.
// Implemented in toolkit/face/desktop_face.cpp (through the desktop face's module) and
// desktop_linked.cpp (the face linked in), both calling toolkit/qt/desktop_probe.cpp.
#pragma once

#include <cstdint>
#include <string>

struct TDesktopProbe {
  enum class TState : uint8_t {
    None,        // no desktop named: neither DISPLAY, WAYLAND_DISPLAY nor QT_QPA_PLATFORM
    Reachable,   // a named desktop answered, or the platform was chosen explicitly
    Unreachable  // every desktop named failed to open
  };
  TState State = TState::None;
  // For Unreachable, which displays failed, as a phrase: the X display ":97" named by DISPLAY.
  std::string Failure;
};

// Connects to each display named (and closes again) without going through Qt. When only one of
// an X and a Wayland display opens, and QT_QPA_PLATFORM is not set, points Qt at that one, so
// that Application->Initialize does not pick the other by the session's type or its default. A
// platform set explicitly in QT_QPA_PLATFORM is honoured: only the display that it needs is tried,
// and none for a platform that needs no display (offscreen, vnc).
TDesktopProbe ProbeDesktop();
