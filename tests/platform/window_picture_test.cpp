// The window's picture: its size at a scale, the letterbox, and the frame with its cursor.
#include "platform/window_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace torvek {
namespace {

TEST(WindowPicture, TheWindowIsA640By480PictureTimesTheScale) {
  struct Case {
    int scale;
    int width;
    int height;
  };
  const Case cases[] = {{1, 640, 480}, {2, 1280, 960}, {3, 1920, 1440}};
  for (const Case& c : cases) {
    const PictureRect size = windowSizeAtScale(c.scale);
    EXPECT_EQ(size.width, c.width) << c.scale;
    EXPECT_EQ(size.height, c.height) << c.scale;
  }
}

TEST(WindowPicture, LetterboxIsTheLargestCentred4By3Rectangle) {
  struct Case {
    int outputWidth;
    int outputHeight;
    PictureRect expected;
  };
  const Case cases[] = {
      {1280, 960, {0, 0, 1280, 960}},
      {1600, 960, {160, 0, 1280, 960}},   // wide: bars left and right
      {1280, 1200, {0, 120, 1280, 960}},  // tall: bars above and below
      {1000, 1000, {0, 125, 1000, 750}},
      {1001, 500, {167, 0, 667, 500}},     // 666.67 rounds up
      {101, 1000, {0, 462, 101, 76}},      // 75.75 rounds up
      {1919, 1080, {239, 0, 1440, 1080}},  // odd bar width: the extra pixel on the right
  };
  for (const Case& c : cases) {
    EXPECT_EQ(letterbox(c.outputWidth, c.outputHeight), c.expected)
        << c.outputWidth << " x " << c.outputHeight;
  }
}

int colourIndex(char hexDigit) {
  return hexDigit <= '9' ? hexDigit - '0' : hexDigit - 'a' + 10;
}

// A frame of 3 x 2 cells of 8 x 4 pixels, each pixel's colour index given as a hex digit.
Frame tinyFrame(const std::vector<std::string>& art, bool graphics, int cursorRow,
                int cursorColumn) {
  Frame frame;
  frame.width = 24;
  frame.height = 8;
  frame.columns = 3;
  frame.rows = 2;
  frame.cellHeight = 4;
  frame.graphics = graphics;
  frame.cursorRow = cursorRow;
  frame.cursorColumn = cursorColumn;
  for (const std::string& line : art) {
    for (char ch : line) frame.pixels.push_back(static_cast<std::uint8_t>(colourIndex(ch)));
  }
  return frame;
}

std::vector<std::uint32_t> rgbOf(const std::vector<std::string>& art) {
  std::vector<std::uint32_t> rgb;
  for (const std::string& line : art) {
    for (char ch : line) rgb.push_back(kPalette[colourIndex(ch)]);
  }
  return rgb;
}

const std::vector<std::string> kArt = {
    "100000000000000000000002",  //
    "010000000000000000000020",  //
    "001000000000000000000200",  //
    "000100000000000000002000",  //
    "0000c0000000000000020000",  //
    "00000c000000000000200000",  //
    "000000c00000000002000000",  //
    "0000000c0000000020000000",  //
};

TEST(WindowPicture, TheCursorIsAnUnderlineOnTheBottomTwoLinesOfItsCell) {
  struct Case {
    bool graphics;
    int cursorRow;
    int cursorColumn;
    std::vector<std::string> expected;
    bool shown = true;
  };
  const Case cases[] = {
      {true,
       2,
       3,
       {"100000000000000000000002",  //
        "010000000000000000000020",  //
        "001000000000000000000200",  //
        "000100000000000000002000",  //
        "0000c0000000000000020000",  //
        "00000c000000000000200000",  //
        "000000c000000000ffffffff",  //
        "0000000c00000000ffffffff"}},
      {false,
       1,
       1,
       {"100000000000000000000002",  //
        "010000000000000000000020",  //
        "777777770000000000000200",  //
        "777777770000000000002000",  //
        "0000c0000000000000020000",  //
        "00000c000000000000200000",  //
        "000000c00000000002000000",  //
        "0000000c0000000020000000"}},
      {true, 3, 1, kArt},         // a cursor below the picture is not drawn
      {true, 2, 3, kArt, false},  // nor a hidden one (a wait for a single key)
      {false, 1, 1, kArt, false},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> rgb;
    Frame frame = tinyFrame(kArt, c.graphics, c.cursorRow, c.cursorColumn);
    frame.cursorShown = c.shown;
    framePicture(frame, rgb);
    EXPECT_EQ(rgb, rgbOf(c.expected)) << "cursor at " << c.cursorRow << ", " << c.cursorColumn;
  }
}

}  // namespace
}  // namespace torvek
