// The window surface: the frame as a 4:3 picture in an SDL2 window, and the keyboard. Built
// into the window module (window_module.h), never into the program itself.
#pragma once

#include <memory>

#include "platform/surface.h"
#include "platform/window_module.h"

namespace torvek {

// Opens the window, or returns null and fills in the failure when no display can be opened.
std::unique_ptr<Surface> openWindowSurface(const WindowOptions& options, const WindowHost& host,
                                           SurfaceFailure& failure);

}  // namespace torvek
