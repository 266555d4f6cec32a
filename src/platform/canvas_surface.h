// The canvas surface of the web page: frames drawn on the page's canvas as the window's 4:3
// picture, keys from the page's keyboard events, the beep as a Web Audio tone.
#pragma once

#include <memory>

#include "platform/surface.h"

namespace torvek {

std::unique_ptr<Surface> openCanvasSurface();

}  // namespace torvek
