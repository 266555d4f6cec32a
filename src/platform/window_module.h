// The window surface lives in a module of its own, loaded only when the window is chosen, so
// that a headless or terminal run never loads the graphics and sound libraries.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/surface.h"

namespace torvek {

struct WindowOptions {
  int scale = 2;  // the window is 640 x 480 times this
  bool fullscreen = false;
  // Where PrintScreen saves the screen; empty is the current folder.
  std::string printScreenFolder;
};

// What the program lends the module: the module keeps no state of its own beyond its window,
// so the stop signals it acts on are the program's. None of these throws.
struct WindowHost {
  int stopSignalFd = -1;
  int (*pendingStopSignal)() = nullptr;  // the signal that asked for the stop, or 0
  // Saves a frame as a dated PNG in the folder (picture_files.h), and the session's tables so
  // far beside it, telling stderr of a failure; the PNG encoder stays in the program. The
  // context is the program's, handed back as it was given.
  void (*printScreen)(void* context, const std::string& folder, const Frame& frame) = nullptr;
  void* printScreenContext = nullptr;
};

// The program carries its own C++ runtime (it starts faster without loading the shared one)
// while the module uses the shared one, so no exception may cross between them. Each call of
// the window returns what would have been thrown as an escape, and the program throws it again
// on its own side (window_module.cpp).
struct WindowEscape {
  enum class Kind { None, Exit, OutOfMemory, Error };
  Kind kind = Kind::None;
  int status = 0;       // of an Exit (ProgramExit)
  std::string message;  // of an Error (std::runtime_error)
};

// The window's side of the Surface calls; see Surface for what each does.
class WindowCalls {
 public:
  virtual ~WindowCalls() = default;
  virtual void present(const Frame& frame, WindowEscape& escape) noexcept = 0;
  virtual std::optional<Key> nextKey(bool wait, WindowEscape& escape) noexcept = 0;
  virtual void discardTypeAhead(WindowEscape& escape) noexcept = 0;
  virtual void beep(WindowEscape& escape) noexcept = 0;
  virtual void shortPause(const Frame& frame, WindowEscape& escape) noexcept = 0;
  virtual void restore(WindowEscape& escape) noexcept = 0;
};

// The one call across the boundary. The module and the program are built together from the
// same sources, so C++ records pass as they are.
struct WindowModuleCall {
  WindowOptions options;
  WindowHost host;
  std::unique_ptr<WindowCalls> window;  // set by the module, or null with the failure filled in
  SurfaceFailure failure;
};

// The module's file name and its entry, a function void(WindowModuleCall&).
inline constexpr char kWindowModuleFile[] = "torvek-window.so";
inline constexpr char kWindowModuleEntry[] = "torvekOpenWindow";

// Finds the module beside the executable (a build tree) or in its library folder (installed),
// loads it and opens the window; null with a one-line failure when any of that fails.
// `tables` gives the session's position tables so far as CSV (empty: none yet), for PrintScreen.
std::unique_ptr<Surface> openWindowFromModule(const WindowOptions& options, SurfaceFailure& failure,
                                              std::function<std::string()> tables = {});

}  // namespace torvek
