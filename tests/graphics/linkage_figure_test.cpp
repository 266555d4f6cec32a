// The linkage figure: the pixel radii of the pivot symbols in both modes, the ground bar of a
// fixed pivot, and what the full figure of a first and a later position draws.
#include "graphics/linkage_figure.h"

#include <gtest/gtest.h>

#include <vector>

#include "screen/graphics_screen.h"
#include "support/test_support.h"

namespace torvek {
namespace {

struct Pixel {
  std::int64_t x, y;
};

// Where a world point lands in the screen's current window.
Pixel pixelOf(const Screen& screen, float x, float y) {
  Screen scratch = screen;
  plotPoint(scratch, x, y);
  return {scratch.graphics.lastX, scratch.graphics.lastY};
}

// The columns, relative to `centre`, lit on the centre's row within `reach` pixels of it.
std::vector<int> litOffsetsOnRow(const Screen& screen, Pixel centre, int reach) {
  std::vector<int> offsets;
  for (int dx = -reach; dx <= reach; ++dx) {
    const int x = static_cast<int>(centre.x) + dx;
    if (screen.onScreen(x, centre.y) &&
        screen.pixel(x, static_cast<int>(centre.y)) == kGraphicsForeground) {
      offsets.push_back(dx);
    }
  }
  return offsets;
}

int litCount(const Screen& screen, int y, int xFrom, int xTo) {
  int n = 0;
  for (int x = xFrom; x <= xTo; ++x) n += screen.pixel(x, y) == kGraphicsForeground;
  return n;
}

// Extents 0..10 by 0..10: the window is x -11/3..41/3, y -1.5..11.5, and r is 13/60.
struct FigureFixture : ::testing::Test {
  testing::ScriptedSurface surface;
  Console console{surface};
  PlotFrame frame;
  LinkageData linkage;
  PositionStore store;

  void SetUp() override {
    linkage.A0x = 0, linkage.A0y = 0;
    linkage.B0x = 10, linkage.B0y = 0;
    // Crank and coupler of position 1 are vertical, so the rows through A and B cross them
    // only at the pivot's own column.
    store.positions = {LinkagePosition{0, 5, 0, 9, 0, 0, 0, 0},
                       LinkagePosition{0, 2, 0, 7, 0, 0, 0, 0}};
    store.positionCount = 2;
  }

  void open(int mode) {
    setScreenMode(console, mode);
    setUpPlotFrame(console, PlotExtents{0, 10, 0, 10}, frame);
  }
};

TEST_F(FigureFixture, FixedPivotCirclesAreEightAndFourPixelsAcrossInBothModes) {
  for (int mode : {9, 12}) {
    open(mode);
    drawFixedPivot(console, frame, 5.0f, 5.0f);
    const Pixel centre = pixelOf(console.screen, 5.0f, 5.0f);
    EXPECT_EQ(litOffsetsOnRow(console.screen, centre, 20), (std::vector<int>{-8, -4, 4, 8}))
        << "mode " << mode;
  }
}

TEST_F(FigureFixture, FixedPivotStandsOnABarOfTwoGroundLines) {
  // Pivot at the world origin. Hand-worked pixels: the centre is (135, 424) in mode 12 and
  // (135, 309) in mode 9; the ground lines at 1.414 r and 2 r below it fall on the rows given
  // here, and both run from x - 2r to x + 2r, pixels 119 to 151.
  const struct {
    int mode;
    int centreY, upperRow, lowerRow;
  } cases[] = {{12, 424, 435, 440}, {9, 309, 317, 320}};
  for (const auto& c : cases) {
    open(c.mode);
    drawFixedPivot(console, frame, 0.0f, 0.0f);
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
    const Pixel centre = pixelOf(console.screen, 0.0f, 0.0f);
    ASSERT_EQ(centre.x, 135);
    ASSERT_EQ(centre.y, c.centreY);
    std::vector<int> barRows;
    for (int y = c.centreY - 20; y <= c.centreY + 20; ++y) {
      if (litCount(console.screen, y, 100, 170) >= 30) barRows.push_back(y);
    }
    EXPECT_EQ(barRows, (std::vector<int>{c.upperRow, c.lowerRow}));
    for (int y : {c.upperRow, c.lowerRow}) {
      EXPECT_EQ(litCount(console.screen, y, 119, 151), 33);
      EXPECT_EQ(litCount(console.screen, y, 100, 118) + litCount(console.screen, y, 152, 170), 0);
    }
    // The legs join the outer circle to the upper line: every row between them is lit on
    // both sides of the centre.
    for (int y = c.centreY + 5; y < c.upperRow; ++y) {
      EXPECT_GT(litCount(console.screen, y, 119, 134), 0) << "row " << y;
      EXPECT_GT(litCount(console.screen, y, 136, 151), 0) << "row " << y;
    }
  }
}

TEST_F(FigureFixture, FirstPositionHasDoubleCirclesLaterOnesASingleOne) {
  for (int mode : {9, 12}) {
    open(mode);
    for (std::int64_t i = 1; i <= 2; ++i) {
      drawCrank(console, frame, linkage, store, i);
      drawCouplerAndRocker(console, frame, linkage, store, i);
    }
    SCOPED_TRACE(::testing::Message() << "mode " << mode);
    const Screen& s = console.screen;
    // Radii r/2 and r/3 are 4 and 3 pixels across; the vertical links pass through column 0.
    const std::vector<int> doubled{-4, -3, 0, 3, 4};
    const std::vector<int> single{-4, 0, 4};
    EXPECT_EQ(litOffsetsOnRow(s, pixelOf(s, 0.0f, 5.0f), 10), doubled);  // A of position 1
    EXPECT_EQ(litOffsetsOnRow(s, pixelOf(s, 0.0f, 9.0f), 10), doubled);  // B of position 1
    EXPECT_EQ(litOffsetsOnRow(s, pixelOf(s, 0.0f, 2.0f), 10), single);   // A of position 2
    EXPECT_EQ(litOffsetsOnRow(s, pixelOf(s, 0.0f, 7.0f), 10), single);   // B of position 2
  }
}

TEST_F(FigureFixture, TheRockerRunsFromBToTheFixedPivot) {
  open(12);
  drawCrank(console, frame, linkage, store, 1);
  drawCouplerAndRocker(console, frame, linkage, store, 1);
  // The same line drawn on its own, from B of position 1 to B0.
  Screen reference = console.screen;
  reference.clear();
  plotPoint(reference, 0.0f, 9.0f);
  drawLineTo(reference, 10.0f, 0.0f);
  int onTheLine = 0;
  for (int y = 0; y < reference.height(); ++y) {
    for (int x = 0; x < reference.width(); ++x) {
      if (reference.pixel(x, y) != kGraphicsForeground) continue;
      ++onTheLine;
      EXPECT_EQ(console.screen.pixel(x, y), kGraphicsForeground) << x << "," << y;
    }
  }
  EXPECT_GT(onTheLine, 300);
  EXPECT_EQ(console.screen.graphics.lastX, pixelOf(console.screen, 10.0f, 0.0f).x);
  EXPECT_EQ(console.screen.graphics.lastY, pixelOf(console.screen, 10.0f, 0.0f).y);
}

TEST_F(FigureFixture, AMovingPivotOnItsFixedPivotStillGetsItsCircles) {
  open(12);
  store.positions[0] = LinkagePosition{0, 0, 10, 0, 0, 0, 0, 0};  // A on A0, B on B0
  drawCrank(console, frame, linkage, store, 1);
  drawCouplerAndRocker(console, frame, linkage, store, 1);
  const Screen& s = console.screen;
  // The coupler runs along the row of the pivots; above it, one row up, the circles show.
  const Pixel a = pixelOf(s, 0.0f, 0.0f);
  EXPECT_EQ(litOffsetsOnRow(s, Pixel{a.x, a.y - 4}, 6), (std::vector<int>{-1, 0, 1}));
  EXPECT_EQ(litOffsetsOnRow(s, Pixel{a.x, a.y - 3}, 6), (std::vector<int>{-3, -2, -1, 0, 1, 2, 3}));
}

}  // namespace
}  // namespace torvek
