// The page's canvas picture (the window's picture stretched to 640 x 480 by the nearest pixel)
// and the page's key numbers as PC keys.
#include "platform/canvas_picture.h"

#include <gtest/gtest.h>

#include "platform/window_picture.h"

namespace torvek {
namespace {

// A frame whose every pixel row has its own colour (row % 16), the cursor off screen.
Frame stripedFrame(int height) {
  Frame frame;
  frame.height = height;
  frame.cellHeight = height == 350 ? 14 : 16;
  frame.pixels.resize(static_cast<std::size_t>(frame.width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      frame.pixels[static_cast<std::size_t>(y) * frame.width + x] =
          static_cast<std::uint8_t>((y + x / 8) % 16);
    }
  }
  frame.cursorRow = 0;  // off the screen: no cursor drawn
  return frame;
}

TEST(CanvasPicture, EachOutputPixelShowsTheFramePixelNearestItsCentre) {
  for (int height : {350, 400, 480}) {
    const Frame frame = stripedFrame(height);
    std::vector<std::uint8_t> rgba;
    canvasPicture(frame, rgba);
    ASSERT_EQ(rgba.size(), std::size_t{640} * 480 * 4);
    for (int y = 0; y < 480; ++y) {
      // The centre of output line y lies at (y + 1/2) * height / 480 in the frame.
      const int source = static_cast<int>((y + 0.5) * height / 480);
      for (int x = 0; x < 640; x += 37) {
        const std::uint32_t colour = kPalette[frame.pixel(x, source)];
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * 640 + x) * 4];
        ASSERT_EQ(p[0], colour >> 16 & 0xFF) << height << " " << x << "," << y;
        ASSERT_EQ(p[1], colour >> 8 & 0xFF);
        ASSERT_EQ(p[2], colour & 0xFF);
        ASSERT_EQ(p[3], 0xFF);
      }
    }
  }
}

TEST(CanvasPicture, ShowsTheWindowsCursor) {
  Frame frame = stripedFrame(350);
  frame.graphics = true;
  frame.cursorRow = 3;
  frame.cursorColumn = 5;
  std::vector<std::uint32_t> window;
  framePicture(frame, window);
  std::vector<std::uint8_t> rgba;
  canvasPicture(frame, rgba);
  // The cursor's two frame lines (40 and 41) cover output lines 55 and 56.
  for (int y : {55, 56}) {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * 640 + 33) * 4];
    EXPECT_EQ((p[0] << 16) | (p[1] << 8) | p[2], static_cast<int>(kPalette[15])) << y;
    EXPECT_EQ(window[static_cast<std::size_t>(y * 350 / 480) * 640 + 33], kPalette[15]);
  }
}

struct PageKeyCase {
  int value;
  bool valid;
  std::uint8_t code;
  std::uint8_t scan;
  bool printScreen;
};

TEST(PageKey, NumbersOfThePageAreTheWindowsKeys) {
  const PageKeyCase cases[] = {
      {13, true, 13, 0, false},                        // ENTER
      {3, true, 3, 0, false},                          // Ctrl+C
      {72 << 8, true, 0, 72, false},                   // up arrow
      {kTypedCharacter | 'a', true, 'a', 0, false},    // a typed letter
      {kTypedCharacter | 0xE9, true, 130, 0, false},   // é is 130 in code page 437
      {kTypedCharacter | 0x263A, false, 0, 0, false},  // a smiley's picture is no key
      {kTypedCharacter | 0x20AC, false, 0, 0, false},  // the euro sign is not in the code page
      {kPrintScreen, false, 0, 0, true},               // PrintScreen: saved, no key
  };
  for (const PageKeyCase& c : cases) {
    const PageKey key = pageKey(c.value);
    EXPECT_EQ(key.valid, c.valid) << c.value;
    EXPECT_EQ(key.printScreen, c.printScreen) << c.value;
    if (c.valid) {
      EXPECT_EQ(key.code, c.code) << c.value;
      EXPECT_EQ(key.scan, c.scan) << c.value;
    }
  }
}

}  // namespace
}  // namespace torvek
