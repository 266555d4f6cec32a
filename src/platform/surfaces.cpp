// The table of surfaces and the choice among them: the one place that knows which surfaces
// exist, which of them this build has, and how each is opened.
#include "platform/surfaces.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/headless_surface.h"
#if TORVEK_HAVE_TERMINAL
#include "platform/terminal_surface.h"
#endif
#if TORVEK_HAVE_WINDOW
#include "platform/window_module.h"
#endif
#if TORVEK_HAVE_CANVAS
#include "platform/canvas_surface.h"
#endif

namespace torvek {

namespace {

bool displayNamed() {
  // Elsewhere the window's probing only prints noise before it finds nothing.
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
         std::getenv("SDL_VIDEODRIVER") != nullptr;
}

bool terminalOnBothEnds() {
  return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
}

bool onlyByName() {
  return false;
}

std::unique_ptr<Surface> openWindow(const SurfaceRequest& request, SurfaceFailure& failure) {
#if TORVEK_HAVE_WINDOW
  WindowOptions window;
  window.scale = request.scale;
  window.fullscreen = request.fullscreen;
  window.printScreenFolder = request.printScreenFolder;
  return openWindowFromModule(window, failure, request.printScreenTables);
#else
  (void)request;
  (void)failure;
  return nullptr;  // not built: the table says so and never opens it
#endif
}

std::unique_ptr<Surface> openTerminal(const SurfaceRequest&, SurfaceFailure& failure) {
#if TORVEK_HAVE_TERMINAL
  if (auto surface = openTerminalSurface(failure)) return surface;
  failure.message = "cannot use the terminal: " + failure.message;
#else
  (void)failure;
#endif
  return nullptr;
}

#if TORVEK_HAVE_CANVAS
bool onThePage() {
  return true;  // the page's program is started by the page
}

std::unique_ptr<Surface> openCanvas(const SurfaceRequest&, SurfaceFailure&) {
  return openCanvasSurface();
}
constexpr bool kCanvasBuilt = true;
#else
bool onThePage() {
  return false;
}

std::unique_ptr<Surface> openCanvas(const SurfaceRequest&, SurfaceFailure&) {
  return nullptr;
}
constexpr bool kCanvasBuilt = false;
#endif

#if TORVEK_HAVE_TERMINAL
constexpr bool kTerminalBuilt = true;
#else
constexpr bool kTerminalBuilt = false;
#endif

std::unique_ptr<Surface> openHeadless(const SurfaceRequest& request, SurfaceFailure&) {
  return std::make_unique<HeadlessSurface>(
      HeadlessOptions{request.keys, request.snapshots, request.transcript});
}

#if TORVEK_HAVE_WINDOW
constexpr bool kWindowBuilt = true;
#else
constexpr bool kWindowBuilt = false;
#endif

// The order is the order of the unasked choice: a window where there is a display, else the
// terminal the program was started in; on the web page its canvas. Headless runs only when
// asked for (by --keys).
constexpr SurfaceEntry kSurfaces[] = {
    {"window", "window (SDL2)", kWindowBuilt, displayNamed, openWindow},
    {"terminal", "terminal (ANSI, graphics as braille)", kTerminalBuilt, terminalOnBothEnds,
     openTerminal},
    {"canvas", "canvas (the web page)", kCanvasBuilt, onThePage, openCanvas},
    {"headless", "headless", true, onlyByName, openHeadless},
};

}  // namespace

std::span<const SurfaceEntry> surfaceTable() {
  return kSurfaces;
}

const SurfaceEntry* findSurface(std::string_view name) {
  for (const SurfaceEntry& entry : kSurfaces) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

std::string surfaceNameList(std::string_view separator, std::string_view lastSeparator) {
  std::string list;
  const std::span<const SurfaceEntry> table = surfaceTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i > 0) list += i + 1 == table.size() ? lastSeparator : separator;
    list += table[i].name;
  }
  return list;
}

std::unique_ptr<Surface> openChosenSurface(std::string_view name, const SurfaceRequest& request,
                                           SurfaceFailure& failure) {
  if (!name.empty()) {
    const SurfaceEntry* entry = findSurface(name);
    if (entry == nullptr || !entry->built) {
      failure.status = exitstatus::kUsage;
      failure.message = "this build has no " + std::string(name) + " surface";
      return nullptr;
    }
    return entry->open(request, failure);
  }
  std::optional<SurfaceFailure> terminalFailure;
  std::optional<SurfaceFailure> firstFailure;
  for (const SurfaceEntry& entry : kSurfaces) {
    if (!entry.built || !entry.likelyHere()) continue;
    // Unasked, a surface that does not open here gives way to the next one.
    SurfaceFailure why;
    if (auto surface = entry.open(request, why)) return surface;
    // A terminal that is there but cannot serve (TERM=dumb) is the reason to give.
    if (entry.open == openTerminal && why.status == exitstatus::kUnavailable) terminalFailure = why;
    if (!firstFailure) firstFailure = why;
  }
  if (terminalFailure) {
    failure = *terminalFailure;
    return nullptr;
  }
  constexpr char kHeadlessAdvice[] = "run torvek --headless --keys FILE to type a key script";
  failure.status = exitstatus::kUnavailable;
  // A display was named but did not answer: that is the cause to name.
  failure.message = firstFailure ? firstFailure->message + "; " + kHeadlessAdvice
                                 : std::string(
                                       "no display can be opened and this is not a "
                                       "terminal; ") +
                                       kHeadlessAdvice;
  return nullptr;
}

}  // namespace torvek
