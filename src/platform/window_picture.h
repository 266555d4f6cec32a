// The picture a window shows: the frame in RGB with the text cursor, and where the 4:3 picture
// lies in a window of any size. No window system here, so that it is tested without a display.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/frame.h"

namespace torvek {

// A rectangle of output pixels; (x, y) is its top-left corner, y grows downward.
struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// Every screen mode is shown as a 4:3 picture, as a monitor of the time showed it: the 350 or
// 400 lines of mode 9 and the text screen are stretched, so circles look round.
inline constexpr int kPictureAspectWidth = 4;
inline constexpr int kPictureAspectHeight = 3;
inline constexpr int kPictureNativeWidth = 640;

// The window's size at a scale: 640 x 480 output pixels times the scale.
PictureRect windowSizeAtScale(int scale);

// The largest 4:3 rectangle centred in an output of the given size; bars fill the rest.
PictureRect letterbox(int outputWidth, int outputHeight);

// The frame's colour indices as 0xRRGGBB through kPalette, width * height values row by row,
// with the cursor drawn over them as an underline: the two bottom pixel lines of the cursor's
// cell, colour 15 on a graphics screen and colour 7 on the text screen, when it is shown.
void framePicture(const Frame& frame, std::vector<std::uint32_t>& rgb);

}  // namespace torvek
