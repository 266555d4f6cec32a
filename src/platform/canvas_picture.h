// The picture the web page's canvas holds: the window's picture of a frame (cursor included)
// stretched to 640 x 480 by the nearest pixel, as RGBA bytes for an ImageData.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/frame.h"

namespace torvek {

inline constexpr int kCanvasWidth = 640;
inline constexpr int kCanvasHeight = 480;

// Output pixel (x, y) shows the frame's pixel (floor((x + 1/2) w / 640), floor((y + 1/2) h / 480)):
// the nearest one to its centre, so 350 lines are spread over 480 as a 4:3 monitor shows them.
void canvasPicture(const Frame& frame, std::vector<std::uint8_t>& rgba);

// The key a page character gives (code page 437, 32 and above), or none; or PrintScreen,
// which is no key of the program: the surface saves the screen, as the window does.
struct PageKey {
  bool valid = false;
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  bool printScreen = false;
};

// The page hands over keys as one number: bit 30 set for a typed character (its Unicode code
// point below), bit 29 alone for PrintScreen, otherwise a PC key as code | scan << 8.
inline constexpr int kTypedCharacter = 1 << 30;
inline constexpr int kPrintScreen = 1 << 29;
PageKey pageKey(int value);

}  // namespace torvek
