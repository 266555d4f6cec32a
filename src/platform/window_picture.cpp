// The picture a window shows, and its place in the window.
#include "platform/window_picture.h"

namespace torvek {

namespace {

// Turns a frame of palette indices into RGB values with the text cursor drawn over them, and works
// out by integer arithmetic where a 4:3 picture lies in an output. Nothing is kept between calls;
// the pixel buffer belongs to the caller.
constexpr int kCellWidth = 8;
constexpr int kCursorLines = 2;
constexpr std::uint8_t kGraphicsCursorColour = 15;
constexpr std::uint8_t kTextCursorColour = 7;

}  // namespace

// Multiplying by 3 before dividing by 4 avoids an early truncation: scale 2 gives 1280 x 960.
PictureRect windowSizeAtScale(int scale) {
  const int width = kPictureNativeWidth * scale;
  return PictureRect{0, 0, width, width * kPictureAspectHeight / kPictureAspectWidth};
}

PictureRect letterbox(int outputWidth, int outputHeight) {
  PictureRect rect;
  // Cross-multiplied to compare the shapes without fractions: 1920 x 1080 compares 5760 with 4320,
  // so it gets a 1440 x 1080 picture at x = 240.
  if (outputWidth * kPictureAspectHeight > outputHeight * kPictureAspectWidth) {
    // Wider than 4:3: full height, bars left and right. The width is rounded to the nearest.
    rect.height = outputHeight;
    rect.width = (2 * outputHeight * kPictureAspectWidth + kPictureAspectHeight) /
                 (2 * kPictureAspectHeight);
  } else {
    rect.width = outputWidth;
    rect.height =
        (2 * outputWidth * kPictureAspectHeight + kPictureAspectWidth) / (2 * kPictureAspectWidth);
  }
  rect.x = (outputWidth - rect.width) / 2;
  rect.y = (outputHeight - rect.height) / 2;
  return rect;
}

void framePicture(const Frame& frame, std::vector<std::uint32_t>& rgb) {
  rgb.resize(static_cast<std::size_t>(frame.width) * frame.height);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = kPalette[frame.pixels[i] & 15];

  if (!frame.cursorShown) return;
  const int left = (frame.cursorColumn - 1) * kCellWidth;
  const int bottom = frame.cursorRow * frame.cellHeight;  // one past the cell's last line
  // Column and row count from 1. A cursor not wholly inside the frame is left out, as the writes
  // below index the buffer unchecked.
  if (left < 0 || left + kCellWidth > frame.width || bottom - kCursorLines < 0 ||
      bottom > frame.height) {
    return;
  }
  const std::uint32_t colour = kPalette[frame.graphics ? kGraphicsCursorColour : kTextCursorColour];
  for (int y = bottom - kCursorLines; y < bottom; ++y) {
    std::uint32_t* line = &rgb[static_cast<std::size_t>(y) * frame.width];
    for (int x = left; x < left + kCellWidth; ++x) line[x] = colour;
  }
}

}  // namespace torvek
