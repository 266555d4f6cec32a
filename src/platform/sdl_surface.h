// The window surface: the frame as a 4:3 picture in an SDL2 window, and the keyboard.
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

// Opens the window, or returns null and sets reason when no display can be opened.
std::unique_ptr<Surface> openWindowSurface(const WindowOptions& options, std::string& reason);

}  // namespace torvek
