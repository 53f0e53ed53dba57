// The program: one chat window, run until it closes.
#include <cstdio>

#include "chat/main.h"
#include "toolkit/forms.h"

int main(int argc, char** argv) {
  if (!TApplication::DesktopGiven()) {
    std::fputs(
        "nuvak needs a graphical desktop: start it from one, or set DISPLAY (X11) or "
        "WAYLAND_DISPLAY (Wayland) to the display to show it on.\n",
        stderr);
    return 1;
  }
  Application->Initialize(argc, argv);
  Application->SetTitle("Nuvak");
  Application->CreateForm(ChatForm);
  Application->Run();
  ClearChatSecrets();
  return 0;
}
