// The program: one chat window, run until it closes, on the desktop or in the terminal.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "base/sysutils.h"
#include "chat/main.h"
#include "toolkit/desktop_probe.h"
#include "toolkit/forms.h"
#include "toolkit/tor.h"

namespace {

constexpr const char* kUsage =
    "Usage: nuvak [--terminal] [--tor-config FILE] [--tor-timeout SECONDS]\n"
    "An encrypted conversation between two people over TCP.\n"
    "\n"
    "Nuvak opens its window on the graphical desktop named by DISPLAY (X11) or\n"
    "WAYLAND_DISPLAY (Wayland). Without one, started in a terminal, it draws the same\n"
    "window as text in that terminal (the terminal face).\n"
    "\n"
    "Options:\n"
    "  -t, --terminal  use the terminal face even where a desktop is at hand\n"
    "      --tor-config FILE\n"
    "                  add the lines of FILE to the configuration of Nuvak's own tor\n"
    "                  (bridges, for instance); see nuvak(1)\n"
    "      --tor-timeout SECONDS\n"
    "                  how long tor may take to reach the Tor network (default 120)\n"
    "  -h, --help      show this text and exit\n"
    "      --version   show the version and exit\n"
    "\n"
    "The keys of the terminal face are in nuvak(1).\n";

struct TOptions {
  bool Terminal = false;
  std::optional<std::string> TorConfig;
  int TorTimeout = TTorService::DefaultBootstrapSeconds;
  bool Help = false;
  bool Version = false;
};

// The options, or nullopt after naming the first argument that is none of them.
std::optional<TOptions> ParseOptions(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-t" || argument == "--terminal") {
      options.Terminal = true;
    } else if (argument == "-h" || argument == "--help") {
      options.Help = true;
    } else if (argument == "--version") {
      options.Version = true;
    } else if (argument == "--tor-config" || argument == "--tor-timeout") {
      if (i + 1 == argc) {
        std::fprintf(stderr, "nuvak: %s needs a value (nuvak --help lists the options)\n", argv[i]);
        return std::nullopt;
      }
      const std::string value = argv[++i];
      if (argument == "--tor-config") {
        options.TorConfig = value;
      } else {
        char* end = nullptr;
        const long seconds = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || seconds < 1 || seconds > 3600) {
          std::fprintf(stderr, "nuvak: --tor-timeout takes seconds from 1 to 3600, not '%s'\n",
                       value.c_str());
          return std::nullopt;
        }
        options.TorTimeout = static_cast<int>(seconds);
      }
    } else {
      std::fprintf(stderr, "nuvak: unknown option '%s' (nuvak --help lists the options)\n",
                   argv[i]);
      return std::nullopt;
    }
  }
  return options;
}

bool InTerminal() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

// The face to draw in, or nullopt after saying in one line why there is none.
std::optional<TFace> ChooseFace(const TOptions& Options) {
  const bool terminal = InTerminal();
  if (Options.Terminal) {
    if (terminal) return TFace::Terminal;
    std::fputs("nuvak --terminal needs a terminal: its standard input and output are not one.\n",
               stderr);
    return std::nullopt;
  }
  const TDesktopProbe desktop = ProbeDesktop();
  switch (desktop.State) {
    case TDesktopProbe::TState::Reachable:
      return TFace::Desktop;
    case TDesktopProbe::TState::Unreachable:
      // Said in the terminal too: it stays above the shell's prompt once the program ends.
      std::fprintf(stderr, "nuvak: cannot open %s.\n", desktop.Failure.c_str());
      if (terminal) return TFace::Terminal;
      return std::nullopt;
    case TDesktopProbe::TState::None:
      if (terminal) return TFace::Terminal;
      std::fputs(
          "nuvak needs a graphical desktop or a terminal: start it from one, set DISPLAY (X11) or "
          "WAYLAND_DISPLAY (Wayland) to the display to show it on, or run nuvak --terminal in a "
          "terminal.\n",
          stderr);
      return std::nullopt;
  }
  return std::nullopt;
}

int RunNuvak(int argc, char** argv) {
  const std::optional<TOptions> options = ParseOptions(argc, argv);
  if (!options) return 2;
  if (options->Help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options->Version) {
    std::puts("nuvak " NUVAK_VERSION);
    return 0;
  }
  if (options->TorConfig) {
    std::ifstream file(*options->TorConfig);
    std::ostringstream lines;
    if (!file || !(lines << file.rdbuf())) {
      std::fprintf(stderr, "nuvak: cannot read the tor configuration %s.\n",
                   options->TorConfig->c_str());
      return 1;
    }
    TTorService::SetUserConfig(lines.str());
  }
  TTorService::SetBootstrapSeconds(options->TorTimeout);
  const std::optional<TFace> face = ChooseFace(*options);
  if (!face) return 1;
  try {
    Application->Initialize(argc, argv, *face);
  } catch (const Exception& error) {
    // One sentence, whether or not the toolkit's text ends in a full stop.
    const std::string& text = error.Message();
    std::fprintf(stderr, "nuvak: %s%s\n", text.c_str(), text.ends_with('.') ? "" : ".");
    return 1;
  }
  Application->SetTitle("Nuvak");
  Application->CreateForm(ChatForm);
  Application->Run();
  return 0;
}

}  // namespace

// What the user typed into the setup dialog is wiped however the program ends: also when an
// exception is on its way out, which would otherwise end it without unwinding.
int main(int argc, char** argv) {
  int status = 0;
  try {
    status = RunNuvak(argc, argv);
  } catch (...) {
    ClearChatSecrets();
    throw;
  }
  ClearChatSecrets();
  return status;
}
