// The graphics services: the world mapping of both modes, the pixels of lines and circles,
// clipping at the screen edges and far off it, the fatal stops, and text over a drawing.
#include "screen/graphics_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace torvek {
namespace {

using Art = std::vector<std::string>;
using PixelSet = std::set<std::pair<int, int>>;

// Returned by value, so each case starts from a fresh screen with no window and with the last
// point at the centre, where the new mode puts it.
Screen screenIn(ScreenMode mode) {
  Screen screen;
  screen.setMode(mode);
  return screen;
}

// The crop of the screen with its top-left pixel at (left, top): '#' for colour 15, '.' for 0.
Art crop(const Screen& screen, int left, int top, int width, int height) {
  // Rows run from top to bottom, so the result compares directly with the drawings in the case
  // tables. A pixel of a colour other than kGraphicsForeground shows as '.', just like the
  // background; comparing the size of litPixels with marks catches it.
  Art art;
  for (int y = top; y < top + height; ++y) {
    std::string line;
    for (int x = left; x < left + width; ++x) {
      line += screen.pixel(x, y) == kGraphicsForeground ? '#' : '.';
    }
    art.push_back(line);
  }
  return art;
}

// Collects the pixels of the whole screen that differ from the background, whatever their colour.
// Its size, compared with marks, shows that nothing was drawn outside a crop.
PixelSet litPixels(const Screen& screen) {
  PixelSet lit;
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      if (screen.pixel(x, y) != kBackground) lit.insert({x, y});
    }
  }
  return lit;
}

std::size_t marks(const Art& art) {
  std::size_t n = 0;
  for (const std::string& line : art)
    n += static_cast<std::size_t>(std::count(line.begin(), line.end(), '#'));
  return n;
}

// The pixels of `reference` moved by (-dx, -dy), keeping those that land on the screen.
PixelSet shiftedBack(const Screen& reference, int dx, int dy) {
  // dx and dy are the shift that brought the shape onto the screen, so they are subtracted here.
  // With dx = 40 a reference pixel at (3, 11) goes back to (-37, 11) and is dropped, as clipping
  // must drop it.
  PixelSet moved;
  for (auto [x, y] : litPixels(reference)) {
    if (reference.onScreen(x - dx, y - dy)) moved.insert({x - dx, y - dy});
  }
  return moved;
}

// plotPoint sets the last point and drawLineTo draws from there, so the order matters. The start
// pixel is lit by plotPoint as well, whatever the line itself does with it.
void drawLine(Screen& screen, float x0, float y0, float x1, float y1) {
  plotPoint(screen, x0, y0);
  drawLineTo(screen, x1, y1);
}

// The text returned when nothing is thrown matches no expected message, so a missing fatal stop
// fails the comparison. Exceptions of other types pass through to the test framework.
std::string fatalMessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& error) {
    return error.message;
  }
  return "(no fatal error)";
}

// The window (-8, -6)..(8, 6): corners, an inner point and a point with a fraction, per mode.
struct MappingCase {
  ScreenMode mode;
  float x, y;
  std::int64_t px, py;
};

// World y points up and pixel y down, so (-8, 6) is the top-left pixel. The window spans width - 1
// and height - 1 pixel steps: x = 2 gives 10 * 639 / 16 = 399.375, so 399; y = 3 gives 3 * 479 /
// 12 = 119.75, so 120 in Vga, and 3 * 349 / 12 = 87.25, so 87 in Ega.
const MappingCase kMappingCases[] = {
    {ScreenMode::Vga, -8.0f, 6.0f, 0, 0},    {ScreenMode::Vga, 8.0f, -6.0f, 639, 479},
    {ScreenMode::Vga, 2.0f, 3.0f, 399, 120}, {ScreenMode::Vga, -2.5f, -1.0f, 220, 279},
    {ScreenMode::Ega, -8.0f, 6.0f, 0, 0},    {ScreenMode::Ega, 8.0f, -6.0f, 639, 349},
    {ScreenMode::Ega, 2.0f, 3.0f, 399, 87},  {ScreenMode::Ega, -2.5f, -1.0f, 220, 204},
};

TEST(WorldWindow, MapsWorldPointsToPixelsInBothModes) {
  for (const MappingCase& c : kMappingCases) {
    Screen screen = screenIn(c.mode);
    setWorldWindow(screen, -8.0f, -6.0f, 8.0f, 6.0f);
    plotPoint(screen, c.x, c.y);
    SCOPED_TRACE(::testing::Message()
                 << "mode " << static_cast<int>(c.mode) << " (" << c.x << ", " << c.y << ")");
    EXPECT_EQ(screen.graphics.lastX, c.px);
    EXPECT_EQ(screen.graphics.lastY, c.py);
    EXPECT_EQ(litPixels(screen), (PixelSet{{static_cast<int>(c.px), static_cast<int>(c.py)}}));
  }
}

TEST(WorldWindow, CornersMayComeInEitherOrder) {
  // The four ways to name two opposite corners. A mirrored axis would show at once: x = 2 would
  // land on 240 instead of 399.
  const float corners[][4] = {{-8, -6, 8, 6}, {8, 6, -8, -6}, {-8, 6, 8, -6}, {8, -6, -8, 6}};
  for (const auto& k : corners) {
    Screen screen = screenIn(ScreenMode::Vga);
    setWorldWindow(screen, k[0], k[1], k[2], k[3]);
    SCOPED_TRACE(::testing::Message() << k[0] << "," << k[1] << " " << k[2] << "," << k[3]);
    plotPoint(screen, 2.0f, 3.0f);
    EXPECT_EQ(screen.graphics.lastX, 399);
    EXPECT_EQ(screen.graphics.lastY, 120);
    plotPoint(screen, -2.5f, -1.0f);
    EXPECT_EQ(screen.graphics.lastX, 220);
    EXPECT_EQ(screen.graphics.lastY, 279);
  }
}

TEST(WorldWindow, EqualXOrEqualYIsAnIllegalFunctionCall) {
  // Equality in one axis is enough to refuse, since the scale would divide by a zero span. -0.0f
  // and 0.0f compare equal, so the last row is refused too.
  const float corners[][4] = {{1, 0, 1, 5}, {0, 2, 5, 2}, {3, 3, 3, 3}, {-0.0f, 1, 0.0f, 2}};
  for (const auto& k : corners) {
    Screen screen = screenIn(ScreenMode::Vga);
    EXPECT_EQ(fatalMessageOf([&] { setWorldWindow(screen, k[0], k[1], k[2], k[3]); }),
              "Illegal function call");
    // A refused call must leave the screen without a window, so the corners have to be checked
    // before anything is stored.
    EXPECT_FALSE(screen.graphics.windowActive);
  }
}

// The last point is held in pixels, not in world coordinates, so a new window does not move it
// from the centre, 640 / 2 and 350 / 2.
TEST(WorldWindow, KeepsTheLastPointWhereItWas) {
  Screen screen = screenIn(ScreenMode::Ega);
  setWorldWindow(screen, -8.0f, -6.0f, 8.0f, 6.0f);
  EXPECT_EQ(screen.graphics.lastX, 320);
  EXPECT_EQ(screen.graphics.lastY, 175);
}

TEST(WorldWindow, WithoutAWindowWorldPointsArePixelsRoundedHalfToEven) {
  // Ties go to the even neighbour: 2.5 becomes 2 but 3.5 becomes 4, and both 0.5 and -0.5 become
  // 0. The last point is recorded even when it lies off the screen, as x = -2 does.
  const struct {
    float x, y;
    std::int64_t px, py;
  } cases[] = {
      {2.5f, 3.5f, 2, 4}, {10.49f, 10.51f, 10, 11}, {-0.5f, 0.5f, 0, 0}, {-1.5f, 7.0f, -2, 7}};
  for (const auto& c : cases) {
    Screen screen = screenIn(ScreenMode::Vga);
    plotPoint(screen, c.x, c.y);
    EXPECT_EQ(screen.graphics.lastX, c.px) << c.x;
    EXPECT_EQ(screen.graphics.lastY, c.py) << c.y;
  }
}

// Lines in pixel coordinates, drawn about (100, 100); the crop starts at the smaller corner.
struct LineCase {
  int x0, y0, x1, y1;
  Art art;
};

// A flat or steep line takes its single side step two pixels after its left end, not in the
// middle: 8 by 1 gives two pixels, then seven. As the left end comes first, (1, 0) to (0, 8) and
// (0, 8) to (1, 0) set the same pixels.
const LineCase kLineCases[] = {
    {0, 0, 8, 1, {"##.......", "..#######"}},
    {8, 1, 0, 0, {"##.......", "..#######"}},  // ordered so that x does not decrease
    {0, 0, 1, 8, {"#.", "#.", ".#", ".#", ".#", ".#", ".#", ".#", ".#"}},
    {1, 0, 0, 8, {".#", ".#", ".#", ".#", ".#", ".#", ".#", "#.", "#."}},
    {0, 8, 1, 0, {".#", ".#", ".#", ".#", ".#", ".#", ".#", "#.", "#."}},
    {0, 0, 3, 3, {"#...", ".#..", "..#.", "...#"}},
    {0, 3, 3, 0, {"...#", "..#.", ".#..", "#..."}},
    {0, 0, 4, 0, {"#####"}},
    {0, 2, 0, 0, {"#", "#", "#"}},
    {0, 0, 0, 0, {"#"}},
};

TEST(DrawLineTo, SetsThePixelsOfTheDecisionRule) {
  for (const LineCase& c : kLineCases) {
    Screen screen = screenIn(ScreenMode::Vga);
    drawLine(screen, 100.0f + c.x0, 100.0f + c.y0, 100.0f + c.x1, 100.0f + c.y1);
    SCOPED_TRACE(::testing::Message()
                 << "(" << c.x0 << "," << c.y0 << ") to (" << c.x1 << "," << c.y1 << ")");
    const int width = static_cast<int>(c.art[0].size());
    const int height = static_cast<int>(c.art.size());
    EXPECT_EQ(crop(screen, 100, 100, width, height), c.art);
    EXPECT_EQ(litPixels(screen).size(), marks(c.art));
    // The last point is the end as given, even if the pixels were set in the other direction;
    // otherwise the next drawLineTo would start from the wrong end.
    EXPECT_EQ(screen.graphics.lastX, 100 + c.x1);
    EXPECT_EQ(screen.graphics.lastY, 100 + c.y1);
  }
}

TEST(DrawLineTo, StartsFromAPointLeftOfTheWindowAndDrawsTheVisiblePart) {
  Screen screen = screenIn(ScreenMode::Vga);
  setWorldWindow(screen, -8.0f, -6.0f, 8.0f, 6.0f);
  // -1 * 639 / 16 = -39.94 rounds to -40. The point lights nothing, yet it must be kept unclipped
  // as the start of the next line.
  plotPoint(screen, -9.0f, 1.0f);  // pixel (-40, 200)
  EXPECT_TRUE(litPixels(screen).empty());
  EXPECT_EQ(screen.graphics.lastX, -40);
  EXPECT_EQ(screen.graphics.lastY, 200);
  drawLineTo(screen, -4.0f, 1.0f);  // pixel (160, 200)
  PixelSet expected;
  for (int x = 0; x <= 160; ++x) expected.insert({x, 200});
  EXPECT_EQ(litPixels(screen), expected);
}

// A line across an edge sets the pixels that the same line moved fully onto the screen sets,
// moved back: clipping does not shift the pixels next to the edge.
struct ClipCase {
  int x0, y0, x1, y1;
  int dx, dy;  // moves the line fully onto the screen
};

const ClipCase kClipCases[] = {
    {-37, 11, 250, 108, 40, 0},    // shallow, across the left edge
    {600, 50, 700, 83, -80, 0},    // shallow, across the right edge
    {300, -29, 311, 200, 0, 30},   // steep, across the top
    {20, 400, 9, 517, 0, -40},     // steep, across the bottom, x decreasing
    {-15, -41, 60, 100, 20, 50},   // across the top-left corner
    {-3, 470, 4, 493, 10, -20},    // both ends off the screen, through the bottom-left corner
    {630, 3, 645, -9, -10, 10},    // a diagonal past the top-right corner
    {-100, 240, -1, 240, 150, 0},  // wholly left of the screen
    {10, 479, 30, 480, 0, -5},     // the last visible row
};

// A clipper that restarted the decision rule at the edge would pick other pixels there and differ
// from the line drawn wholly inside and moved back.
TEST(DrawLineTo, ClipsAtTheEdgesWithoutShiftingPixels) {
  for (const ClipCase& c : kClipCases) {
    Screen clipped = screenIn(ScreenMode::Vga);
    drawLine(clipped, c.x0, c.y0, c.x1, c.y1);
    Screen reference = screenIn(ScreenMode::Vga);
    drawLine(reference, c.x0 + c.dx, c.y0 + c.dy, c.x1 + c.dx, c.y1 + c.dy);
    SCOPED_TRACE(::testing::Message()
                 << "(" << c.x0 << "," << c.y0 << ") to (" << c.x1 << "," << c.y1 << ")");
    // If an end of the moved line were off the screen, the reference would be clipped too and
    // could agree with a wrong result, so the test stops here.
    ASSERT_TRUE(reference.onScreen(c.x0 + c.dx, c.y0 + c.dy));
    ASSERT_TRUE(reference.onScreen(c.x1 + c.dx, c.y1 + c.dy));
    EXPECT_EQ(litPixels(clipped), shiftedBack(reference, c.dx, c.dy));
  }
}

TEST(DrawLineTo, AFarEndIsClippedLikeANearOneOfTheSameSlope) {
  Screen far = screenIn(ScreenMode::Vga);
  drawLine(far, 0.0f, 0.0f, 1048576.0f, 524288.0f);  // 2^20 by 2^19 pixels
  Screen near = screenIn(ScreenMode::Vga);
  // Both lines have a slope of exactly 1/2, and 638 is the last even column, so this end falls on
  // a whole pixel. Column 639 would need y = 319.5, which is why its pixel is added separately.
  drawLine(near, 0.0f, 0.0f, 638.0f, 319.0f);
  plotPoint(near, 639.0f, 320.0f);  // the far line's pixel in the last column
  EXPECT_EQ(litPixels(far), litPixels(near));
}

TEST(DrawLineTo, NeverWrapsAFarPointOntoTheScreen) {
  Screen screen = screenIn(ScreenMode::Vga);
  plotPoint(screen, 65636.0f, 100.0f);  // 100 in 16 bits
  EXPECT_TRUE(litPixels(screen).empty());

  // 65736 - 65536 = 200, so an end cut to 16 bits would stop the row at x = 200 instead of
  // reaching 639.
  drawLine(screen, 100.0f, 100.0f, 65736.0f, 100.0f);  // beyond 16 bits, clipped
  PixelSet row;
  for (int x = 100; x < 640; ++x) row.insert({x, 100});
  EXPECT_EQ(litPixels(screen), row);

  // Beyond 32 bits, and not a number: whatever is drawn lies on the line's own track.
  const float faraway[][2] = {
      {4294967396.0f, 100.0f}, {std::numeric_limits<float>::quiet_NaN(), 100.0f}, {100.0f, 1e30f}};
  // The first x is stored as the float 2^32, whose low 32 bits are 0, so a wrapped value would
  // draw left of x = 100 and fail the check. Drawing nothing is accepted.
  for (const auto& p : faraway) {
    Screen s = screenIn(ScreenMode::Vga);
    drawLine(s, 100.0f, 100.0f, p[0], p[1]);
    // Starts from whatever last point the faraway call left, so a corrupted one shows up as pixels
    // off the track.
    drawLineTo(s, 200.0f, 100.0f);
    plotPoint(s, p[0], p[1]);
    for (auto [x, y] : litPixels(s)) {
      EXPECT_TRUE((y == 100 && x >= 100) || (x == 100 && y >= 100)) << x << "," << y;
    }
  }
}

TEST(DrawLineTo, FarCoordinatesFromATinyWindowAreClippedAway) {
  Screen screen = screenIn(ScreenMode::Ega);
  setWorldWindow(screen, 0.0f, 0.0f, 1e-6f, 1e-6f);
  plotPoint(screen, 5e-7f, 5e-7f);
  drawLineTo(screen, 1e30f, -1e30f);
  plotPoint(screen, -1e30f, 1e30f);
  // The far ends lie about 6.39e38 pixels away, beyond the largest float. Such a line adds no
  // pixel at all, not even beside its visible start, unlike the line to 2^20, which is clipped.
  EXPECT_EQ(litPixels(screen).size(), 1u);  // only the first point
}

// The r = 0.2 circle about (2, 3) in the window (-8, -6)..(8, 6): R = 0.2 * 639 / 16, just
// under 8, rounds to 8; its vertical radius is s(8) = 6 in mode 9 and 8 in mode 12.
struct CircleCase {
  ScreenMode mode;
  int cx, cy, verticalRadius;
  Art art;
};

const CircleCase kCircleCases[] = {
    {ScreenMode::Ega,
     399,
     87,
     6,
     {"......#####......", "....##.....##....", "..##.........##..", ".#.............#.",
      ".#.............#.", "#...............#", "#...............#", "#...............#",
      ".#.............#.", ".#.............#.", "..##.........##..", "....##.....##....",
      "......#####......"}},
    {ScreenMode::Vga,
     399,
     120,
     8,
     {"......#####......", "....##.....##....", "...#.........#...", "..#...........#..",
      ".#.............#.", ".#.............#.", "#...............#", "#...............#",
      "#...............#", "#...............#", "#...............#", ".#.............#.",
      ".#.............#.", "..#...........#..", "...#.........#...", "....##.....##....",
      "......#####......"}},
};

TEST(DrawCircle, MidpointOctantsWithTheAspectOfTheMode) {
  for (const CircleCase& c : kCircleCases) {
    Screen screen = screenIn(c.mode);
    setWorldWindow(screen, -8.0f, -6.0f, 8.0f, 6.0f);
    drawCircle(screen, 2.0f, 3.0f, 0.2f);
    SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(c.mode));
    EXPECT_EQ(screen.graphics.lastX, c.cx);
    EXPECT_EQ(screen.graphics.lastY, c.cy);
    // A radius of 8 takes 8 + 1 + 8 = 17 columns, and a vertical radius of 6 takes 13 rows. The 6
    // comes from 8 * 187 / 256 = 5.84.
    EXPECT_EQ(crop(screen, c.cx - 8, c.cy - c.verticalRadius, 17, 2 * c.verticalRadius + 1), c.art);
    EXPECT_EQ(litPixels(screen).size(), marks(c.art));
  }
}

TEST(DrawCircle, VerticalRadiusRoundsAHalfUpInMode9) {
  // 187 * 128 / 256 = 93.5, so the top and bottom of a 128-pixel circle lie 94 rows away.
  Screen screen = screenIn(ScreenMode::Ega);
  drawCircle(screen, 320.0f, 175.0f, 128.0f);
  // The top lies in row 175 - 94 = 81, and row 82 is still empty around the centre column.
  // Rounding 93.5 down would put the top in row 82.
  EXPECT_EQ(crop(screen, 319, 175 - 94, 3, 2), (Art{"###", "..."}));
  EXPECT_EQ(crop(screen, 319, 175 + 93, 3, 2), (Art{"...", "###"}));
  // The horizontal radius is not scaled: the leftmost column is 320 - 128 = 192.
  EXPECT_EQ(crop(screen, 320 - 128, 174, 2, 3), (Art{"#.", "#.", "#."}));
}

TEST(DrawCircle, RadiusZeroSetsTheCentrePixel) {
  for (ScreenMode mode : {ScreenMode::Ega, ScreenMode::Vga}) {
    Screen screen = screenIn(mode);
    setWorldWindow(screen, -8.0f, -6.0f, 8.0f, 6.0f);
    drawCircle(screen, 2.0f, 3.0f, 0.0f);
    EXPECT_EQ(litPixels(screen), (PixelSet{{399, mode == ScreenMode::Ega ? 87 : 120}}));
  }
}

TEST(DrawCircle, NearTheEdgeDrawsOnlyItsVisiblePart) {
  const struct {
    ScreenMode mode;
    int cx, cy, r, dx, dy;
  } cases[] = {
      {ScreenMode::Vga, 3, 100, 10, 20, 0},  {ScreenMode::Vga, 636, 100, 10, -20, 0},
      {ScreenMode::Ega, 300, 2, 12, 0, 20},  {ScreenMode::Ega, 300, 347, 12, 0, -20},
      {ScreenMode::Vga, -5, -5, 30, 40, 40}, {ScreenMode::Ega, 320, 175, 500, 0, 0},
  };
  for (const auto& c : cases) {
    Screen clipped = screenIn(c.mode);
    drawCircle(clipped, c.cx, c.cy, c.r);
    Screen reference = screenIn(c.mode);
    drawCircle(reference, c.cx + c.dx, c.cy + c.dy, c.r);
    SCOPED_TRACE(::testing::Message() << "centre " << c.cx << "," << c.cy << " r " << c.r);
    // A shift of (0, 0) marks the enclosing case. Radius 500 gives a vertical radius of 365, and
    // the screen corners lie inside the curve: (320 / 500)^2 + (175 / 365)^2 is about 0.64, below
    // 1.
    if (c.dx == 0 && c.dy == 0) {
      // An ellipse that encloses the whole screen: nothing to draw, and no error.
      EXPECT_TRUE(litPixels(clipped).empty());
    } else {
      EXPECT_EQ(litPixels(clipped), shiftedBack(reference, c.dx, c.dy));
      // Fewer pixels than the full circle shows that the case really crosses an edge.
      EXPECT_LT(litPixels(clipped).size(), litPixels(reference).size());
    }
  }
}

TEST(DrawCircle, FatalStopsForANegativeOrTooLargeRadius) {
  // -0.0f compares equal to zero, so refusing it takes a look at the sign, not just r < 0. NaN
  // fails every ordered comparison and must still end in the overflow stop.
  const struct {
    bool window;
    float r;
    const char* message;
  } cases[] = {
      {false, -1.0f, "Illegal function call"},
      {false, -0.0f, "Illegal function call"},
      {true, -0.0f, "Illegal function call"},
      {false, 32767.5f, "Overflow"},  // rounds to the even 32768
      {true, 820.47f, "Overflow"},    // 820.47 * 639 / 16 is above 32767.5
      {false, std::numeric_limits<float>::infinity(), "Overflow"},
      {false, std::numeric_limits<float>::quiet_NaN(), "Overflow"},
  };
  for (const auto& c : cases) {
    Screen screen = screenIn(ScreenMode::Vga);
    if (c.window) setWorldWindow(screen, -8.0f, -6.0f, 8.0f, 6.0f);
    EXPECT_EQ(fatalMessageOf([&] { drawCircle(screen, 0.0f, 0.0f, c.r); }), c.message) << c.r;
  }
}

// 32767.4 rounds to 32767, the largest radius accepted, and 820.4 * 639 / 16 is about 32764.7.
TEST(DrawCircle, JustBelowTheRadiusLimitIsDrawn) {
  Screen screen = screenIn(ScreenMode::Vga);
  EXPECT_NO_THROW(drawCircle(screen, 320.0f, 240.0f, 32767.4f));
  setWorldWindow(screen, -8.0f, -6.0f, 8.0f, 6.0f);
  EXPECT_NO_THROW(drawCircle(screen, 0.0f, 0.0f, 820.4f));
}

struct ConsoleFixture : ::testing::Test {
  // Must be declared before console, which is built from it: members are initialised in
  // declaration order.
  testing::ScriptedSurface surface;
  Console console{surface};
};

TEST_F(ConsoleFixture, ClearScreenKeepsTheWindowAndCentresTheLastPoint) {
  const struct {
    int mode;
    int centreY;
  } modes[] = {{9, 175}, {12, 240}};
  for (const auto& m : modes) {
    setScreenMode(console, m.mode);
    setWorldWindow(console.screen, -8.0f, -6.0f, 8.0f, 6.0f);
    // Moves the last point off the centre, so the centre found below must come from clearScreen.
    plotPoint(console.screen, 2.0f, 3.0f);
    clearScreen(console);
    EXPECT_TRUE(console.screen.graphics.windowActive);
    EXPECT_EQ(console.screen.graphics.lastX, 320);
    EXPECT_EQ(console.screen.graphics.lastY, m.centreY);
    EXPECT_TRUE(litPixels(console.screen).empty());
    // Reaches pixel (0, 0) only through the window. Without one the same call would aim at pixel
    // (-8, 6), off the screen.
    drawLineTo(console.screen, -8.0f, 6.0f);  // from the centre to the window's top-left
    EXPECT_EQ(console.screen.pixel(320, m.centreY), kGraphicsForeground);
    EXPECT_EQ(console.screen.pixel(0, 0), kGraphicsForeground);
  }
}

TEST_F(ConsoleFixture, TextOverADrawingClearsItsCellsAroundTheGlyphs) {
  for (int mode : {9, 12}) {
    setScreenMode(console, mode);
    const int cell = console.screen.cellHeight();
    // Fills the first three cells, columns 0 to 23, so the letter in text column 2, at x = 8 to
    // 15, has drawn pixels on both sides.
    for (int y = 0; y < cell; ++y) drawLine(console.screen, 0.0f, y, 23.0f, y);
    moveCursor(console, 1, 2);
    printText(console, "A", false);

    // The same letter on a screen without a drawing is the model; equal cells mean that no line
    // shows through between the strokes.
    testing::ScriptedSurface blankSurface;
    Console blank{blankSurface};
    setScreenMode(blank, mode);
    moveCursor(blank, 1, 2);
    printText(blank, "A", false);

    const Art written = crop(console.screen, 8, 0, 8, cell);
    EXPECT_EQ(written, crop(blank.screen, 8, 0, 8, cell));
    // Two equal cells could still both be empty or both be solid; these bounds rule that out.
    EXPECT_GT(marks(written), 0u);
    EXPECT_LT(marks(written), static_cast<std::size_t>(8 * cell));
    // The cells on either side keep the drawing.
    EXPECT_EQ(marks(crop(console.screen, 0, 0, 8, cell)), static_cast<std::size_t>(8 * cell));
    EXPECT_EQ(marks(crop(console.screen, 16, 0, 8, cell)), static_cast<std::size_t>(8 * cell));
  }
}

}  // namespace
}  // namespace torvek
