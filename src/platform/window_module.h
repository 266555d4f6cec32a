// The window surface lives in a module of its own, loaded only when the window is chosen, so
// that a headless or terminal run never loads the graphics and sound libraries.
#pragma once

#include <memory>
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
// so the stop signals it acts on are the program's.
struct WindowHost {
  int stopSignalFd = -1;
  void (*stopIfSignalled)() = nullptr;
  // Saves a frame as a dated PNG in the folder (picture_files.h), telling stderr of a failure;
  // the PNG encoder stays in the program.
  void (*printScreen)(const std::string& folder, const Frame& frame) = nullptr;
};

// The one call across the boundary. The module and the program are built together from the
// same sources, so C++ records pass as they are.
struct WindowModuleCall {
  WindowOptions options;
  WindowHost host;
  std::unique_ptr<Surface> surface;  // set by the module, or null with the failure filled in
  SurfaceFailure failure;
};

// The module's file name and its entry, a function void(WindowModuleCall&).
inline constexpr char kWindowModuleFile[] = "torvek-window.so";
inline constexpr char kWindowModuleEntry[] = "torvekOpenWindow";

// Finds the module beside the executable (a build tree) or in its library folder (installed),
// loads it and opens the window; null with a one-line failure when any of that fails.
std::unique_ptr<Surface> openWindowFromModule(const WindowOptions& options,
                                              SurfaceFailure& failure);

}  // namespace torvek
