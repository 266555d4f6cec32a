// The program's entry: options, the surface, the run, the restore and the exit status.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/analyse_command.h"
#include "control/driver.h"
#include "control/options.h"
#include "platform/headless_surface.h"
#include "platform/key_script.h"
#include "platform/stop_signals.h"
#include "platform/surface.h"
#include "platform/terminal_surface.h"
#if TORVEK_HAVE_WINDOW
#include "platform/sdl_surface.h"
#endif

namespace {

using namespace torvek;

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "torvek: %s\n", message.c_str());
  return status;
}

std::unique_ptr<Surface> openHeadless(const Options& options, int& status, std::string& error) {
  HeadlessOptions headless;
  try {
    headless.keys = parseKeyScript(readKeyScript(options.keysPath));
  } catch (const KeyScriptError& e) {
    status = exitstatus::kUsage;
    error = e.message;
    return nullptr;
  }
  headless.snapshotDirectory = options.snapshotDirectory;
  headless.transcriptPath = options.transcriptPath;
  try {
    return std::make_unique<HeadlessSurface>(std::move(headless));
  } catch (const std::runtime_error& e) {
    status = exitstatus::kCannotCreate;
    error = e.what();
    return nullptr;
  }
}

std::unique_ptr<Surface> openSurface(const Options& options, int& status, std::string& error) {
  status = exitstatus::kUsage;
  if (options.surface == SurfaceChoice::Headless) return openHeadless(options, status, error);
#if TORVEK_HAVE_WINDOW
  // Unasked, the window is tried only where a display is named: elsewhere SDL's probing only
  // prints noise before it finds nothing.
  const bool displayNamed = std::getenv("DISPLAY") != nullptr ||
                            std::getenv("WAYLAND_DISPLAY") != nullptr ||
                            std::getenv("SDL_VIDEODRIVER") != nullptr;
  if (options.surface == SurfaceChoice::Window ||
      (options.surface == SurfaceChoice::Automatic && displayNamed)) {
    WindowOptions window;
    window.scale = options.scale;
    window.fullscreen = options.fullscreen;
    std::string reason;
    if (auto surface = openWindowSurface(window, reason)) return surface;
    if (options.surface == SurfaceChoice::Window) {
      error = "cannot open a window: " + reason;
      return nullptr;
    }
  }
#else
  if (options.surface == SurfaceChoice::Window) {
    error = "this build has no window surface";
    return nullptr;
  }
#endif
  if (options.surface == SurfaceChoice::Terminal ||
      (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO))) {
    std::string reason;
    if (auto surface = openTerminalSurface(reason)) return surface;
    if (options.surface == SurfaceChoice::Terminal) {
      error = "cannot use the terminal: " + reason;
      return nullptr;
    }
  }
  error =
      "no display can be opened and this is not a terminal; run torvek --headless --keys FILE "
      "to type a key script";
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // The analysis mode is a command of its own, beside the interactive program.
  if (argc > 1 && std::string(argv[1]) == "analyse") {
    return analysis::runAnalyseCommand(argc - 2, argv + 2);
  }
  // SIGINT, SIGTERM and SIGHUP end the run at the next key read, with the surface restored.
  // (This also undoes the ignored SIGINT of a program started in the background.)
  installStopSignals();

  Options options;
  try {
    options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const OptionsError& e) {
    return fail(exitstatus::kUsage, e.message);
  }
  if (options.help) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("torvek %s\n", TORVEK_VERSION);
    return 0;
  }

  int status = 0;
  std::string error;
  std::unique_ptr<Surface> surface = openSurface(options, status, error);
  if (!surface) return fail(status, error);
  try {
    status = runProgram(*surface);
  } catch (const std::runtime_error& e) {
    // A snapshot or transcript that stopped being writable during the run.
    surface->restore();
    return fail(exitstatus::kCannotCreate, e.what());
  }
  surface->restore();
  return status;
}
