// The desktop face opened as a module, as the program has it: it loads Qt Gui and Qt Widgets only
// here, once a desktop is named, so that the terminal face starts without them.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/sysutils.h"
#include "toolkit/face/desktop_module.h"

namespace tk::desktop {
namespace {

// The directory that holds the program, or nothing when its own path cannot be read (no /proc):
// then no module is tried at all, since any other place (the current directory, a path from the
// environment) would let whoever controls it choose the code that runs.
std::optional<std::string> ProgramDirectory() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return std::nullopt;
  path.resize(static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  if (path.front() != '/' || slash == std::string::npos) return std::nullopt;
  return path.substr(0, slash);
}

// Where the module is looked for, beside the program: where it is installed, then in the same
// directory (the build tree). Never a path from the environment: that would choose the code run.
std::vector<std::string> ModulePaths(const std::string& Directory) {
  return {Directory + "/" + NUVAK_MODULE_FROM_BINDIR + "/" + kModuleFile,
          Directory + "/" + kModuleFile};
}

// The module and the libraries it brings (Qt Widgets, Qt Gui, the display's) look up their
// symbols among themselves before the program's libraries: most of what they need is there, and
// otherwise each look-up would first pass through every library of the program in vain. The
// program holds no copy of a library's variable that they would miss so (CMakeLists.txt at the
// top; tests/desktop checks it). The sanitizers' runtime refuses it, and must see every call.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kOwnLibrariesFirst = 0;
#else
constexpr int kOwnLibrariesFirst = RTLD_DEEPBIND;
#endif

struct TLoaded {
  const TModule* Module = nullptr;
  std::string Failure;  // why there is none, as a phrase
};

TLoaded Open() {
  const std::optional<std::string> directory = ProgramDirectory();
  if (!directory)
    return {nullptr,
            "the program's own path cannot be read from /proc/self/exe, so its module is not "
            "looked for"};
  const std::vector<std::string> paths = ModulePaths(*directory);
  for (const std::string& path : paths) {
    if (access(path.c_str(), F_OK) != 0) continue;
    // Opened for the program's lifetime: Qt is never unloaded. Lazily, so that the libraries it
    // brings bind only what they call, as they do in a program linked to them; the module itself
    // binds all it needs as it loads (it is linked so). dlopen runs the module's constructors (its
    // own and those of the libraries it brings) before the version below is read, so the check
    // only tells a module of another build apart before any of its functions is called; that the
    // module is ours at all rests on where it is found, beside the program, in a place that only
    // who installed or built it can write.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL | kOwnLibrariesFirst);
    if (!handle) return {nullptr, std::string("its module did not load: ") + dlerror()};
    const auto* module = static_cast<const TModule*>(dlsym(handle, kModuleSymbol));
    if (!module) return {nullptr, "its module " + path + " is not the desktop face"};
    if (std::string(module->Version) != NUVAK_VERSION)
      return {nullptr, "its module " + path + " is of version " + module->Version + ", not " +
                           NUVAK_VERSION};
    return {module, ""};
  }
  return {nullptr, std::string("its module ") + kModuleFile + " is in neither " + paths[0] +
                       " nor " + paths[1]};
}

const TLoaded& Loaded() {
  static const TLoaded loaded = Open();
  return loaded;
}

}  // namespace

std::unique_ptr<ws::WidgetSet> MakeWidgetSet(int& argc, char** argv) {
  const TLoaded& loaded = Loaded();
  if (!loaded.Module) throw Exception("The desktop face cannot start: " + loaded.Failure);
  return loaded.Module->MakeWidgetSet(argc, argv);
}

}  // namespace tk::desktop

TDesktopProbe ProbeDesktop() {
  using tk::desktop::Loaded;
  if (!tk::desktop::DesktopNamed()) return {};
  if (!Loaded().Module)
    return {TDesktopProbe::TState::Unreachable, "the desktop face: " + Loaded().Failure};
  return Loaded().Module->Probe();
}
