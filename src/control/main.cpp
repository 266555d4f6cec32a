// The program's entry: options, the surface, the run, the restore and the exit status.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "control/driver.h"
#include "control/options.h"
#include "output/session_outputs.h"
#include "platform/headless_surface.h"
#include "platform/key_script.h"
#include "platform/stop_signals.h"
#include "platform/surface.h"
#include "platform/terminal_surface.h"
#include "platform/typed_ahead_surface.h"
#if TORVEK_HAVE_WINDOW
#include "platform/sdl_surface.h"
#endif

namespace {

using namespace torvek;

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "torvek: %s\n", message.c_str());
  return status;
}

std::unique_ptr<Surface> openHeadless(const Options& options, std::vector<Key> keys, int& status,
                                      std::string& error) {
  HeadlessOptions headless;
  headless.keys = std::move(keys);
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

std::unique_ptr<Surface> openSurface(const Options& options, std::vector<Key> keys, int& status,
                                     std::string& error) {
  status = exitstatus::kUsage;
  if (options.surface == SurfaceChoice::Headless) {
    return openHeadless(options, std::move(keys), status, error);
  }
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
    window.printScreenFolder = options.picturesDirectory;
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

  std::vector<Key> keys;
  if (!options.keysPath.empty()) {
    try {
      keys = parseKeyScript(readKeyScript(options.keysPath));
    } catch (const KeyScriptError& e) {
      return fail(exitstatus::kUsage, e.message);
    }
  }
  const std::string sameFile = sameFileAmong(
      {options.keysPath, options.transcriptPath, options.csvPath, options.recordPath});
  if (!sameFile.empty()) return fail(exitstatus::kUsage, sameFile + " are the same file");

  // Every output is checked before the session starts.
  std::optional<SessionOutputs> outputs;
  try {
    outputs.emplace(options);
  } catch (const OutputError& e) {
    return fail(exitstatus::kCannotCreate, e.message);
  }

  int status = 0;
  std::string error;
  const bool typedAhead = !keys.empty() && options.surface != SurfaceChoice::Headless;
  std::unique_ptr<Surface> surface =
      openSurface(options, typedAhead ? std::vector<Key>{} : std::move(keys), status, error);
  if (!surface) {
    outputs->discard();
    return fail(status, error);
  }
  if (typedAhead)
    surface = std::make_unique<TypedAheadSurface>(std::move(surface), std::move(keys));
  try {
    status = runProgram(*surface, outputs->observers());
    outputs->close();
  } catch (const std::runtime_error& e) {
    // A snapshot or transcript that stopped being writable during the run.
    surface->restore();
    return fail(exitstatus::kCannotCreate, e.what());
  } catch (const OutputError& e) {
    // An output file that stopped being writable during the run.
    surface->restore();
    return fail(exitstatus::kCannotCreate, e.message);
  }
  surface->restore();
  return status;
}
