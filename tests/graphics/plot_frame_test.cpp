// The plot frame: the 4:3 window with its margin around the extents, the symbol radius, and
// the blank screen with that window in both display modes.
#include "graphics/plot_frame.h"

#include <gtest/gtest.h>

#include <cmath>

#include "screen/graphics_screen.h"
#include "support/test_support.h"

namespace torvek {
namespace {

// Each field is a few float roundings away from the exact fraction: allow a few units in the
// last place of a float, relative to the size of the field (at least 1).
constexpr double kFloatTolerance = 1e-6;

void expectNear(float actual, double expected, const char* what) {
  EXPECT_NEAR(actual, expected, kFloatTolerance * std::fmax(1.0, std::fabs(expected))) << what;
}

struct FrameCase {
  PlotExtents extents;  // xMin, xMax, yMin, yMax
  double left, right, bottom, top, symbolRadius;
};

const FrameCase kFrameCases[] = {
    {{0, 10, 0, 10}, -11.0 / 3, 41.0 / 3, -1.5, 11.5, 13.0 / 60},  // height governs
    {{0, 100, 0, 10}, -15, 115, -175.0 / 4, 215.0 / 4, 13.0 / 8},  // width governs
    {{0, 0, 0, 5}, -13.0 / 3, 13.0 / 3, -0.75, 5.75, 13.0 / 120},  // zero width
    {{-3, 5, 1, 2}, -4.2, 6.2, -2.4, 5.4, 0.13},                   // width governs
    {{2, 8, 4, 4}, 1.1, 8.9, 1.075, 6.925, 0.0975},                // zero height
    {{3, 3, -2, -2}, 3 - 4.0 / 3, 3 + 4.0 / 3, -3, -1, 1.0 / 30},  // a single point
};

TEST(PlotFrame, FromTheExtentsWithMarginAndScreenShape) {
  for (const FrameCase& c : kFrameCases) {
    const PlotExtents& e = c.extents;
    SCOPED_TRACE(::testing::Message()
                 << "x " << e.xMin << ".." << e.xMax << ", y " << e.yMin << ".." << e.yMax);
    const PlotFrame f = plotFrameOf(e);
    expectNear(f.left, c.left, "left");
    expectNear(f.right, c.right, "right");
    expectNear(f.bottom, c.bottom, "bottom");
    expectNear(f.top, c.top, "top");
    expectNear(f.symbolRadius, c.symbolRadius, "symbolRadius");
    expectNear(f.centreX, (c.left + c.right) / 2, "centreX");
    expectNear(f.centreY, (c.bottom + c.top) / 2, "centreY");
    expectNear(f.halfWidth, 4.0 / 3 * f.halfHeight, "halfWidth is 4/3 of halfHeight");
  }
}

TEST(PlotFrame, ASinglePointGetsAHalfHeightOfOneUnit) {
  // Four equal pivots: the sweep stops at once and the extents are the one point.
  const PlotFrame f = plotFrameOf(PlotExtents{7.5f, 7.5f, 7.5f, 7.5f});
  EXPECT_EQ(f.halfHeight, 1.0f);
  EXPECT_EQ(f.halfWidth, 1.3333334f);
  EXPECT_EQ(f.centreX, 7.5f);
  EXPECT_EQ(f.centreY, 7.5f);
}

struct FrameScreen : ::testing::Test {
  testing::ScriptedSurface surface;
  Console console{surface};
};

TEST_F(FrameScreen, OpensABlankScreenWhoseWindowIsTheFrameInBothModes) {
  const struct {
    int mode;
    std::int64_t bottomRow;
  } modes[] = {{9, 349}, {12, 479}};
  const PlotExtents extents{-3, 5, 1, 2};
  for (const auto& m : modes) {
    setScreenMode(console, m.mode);
    printText(console, "left over", true);
    plotPoint(console.screen, 100.0f, 100.0f);
    PlotFrame frame;
    setUpPlotFrame(console, extents, frame);
    SCOPED_TRACE(::testing::Message() << "mode " << m.mode);

    const PlotFrame expected = plotFrameOf(extents);
    EXPECT_EQ(frame.left, expected.left);
    EXPECT_EQ(frame.top, expected.top);
    EXPECT_EQ(frame.symbolRadius, expected.symbolRadius);
    EXPECT_EQ(console.state.cursorRow, 1);
    EXPECT_EQ(console.state.cursorColumn, 1);
    EXPECT_EQ(testing::rowText(console.screen.frame(), 1), std::string(80, ' '));
    for (std::uint8_t p : console.screen.frame().pixels) ASSERT_EQ(p, kBackground);

    // The frame's corners are the screen's corners.
    ASSERT_TRUE(console.screen.graphics.windowActive);
    plotPoint(console.screen, frame.left, frame.top);
    EXPECT_EQ(console.screen.graphics.lastX, 0);
    EXPECT_EQ(console.screen.graphics.lastY, 0);
    plotPoint(console.screen, frame.right, frame.bottom);
    EXPECT_EQ(console.screen.graphics.lastX, 639);
    EXPECT_EQ(console.screen.graphics.lastY, m.bottomRow);
  }
}

TEST_F(FrameScreen, ASecondSetUpGivesTheSameFrameOnABlankScreen) {
  setScreenMode(console, 12);
  const PlotExtents extents{0, 100, 0, 10};
  PlotFrame first;
  setUpPlotFrame(console, extents, first);
  drawCircle(console.screen, 50.0f, 5.0f, 10.0f);
  PlotFrame second;
  setUpPlotFrame(console, extents, second);
  EXPECT_EQ(second.left, first.left);
  EXPECT_EQ(second.right, first.right);
  EXPECT_EQ(second.bottom, first.bottom);
  EXPECT_EQ(second.top, first.top);
  EXPECT_EQ(second.symbolRadius, first.symbolRadius);
  for (std::uint8_t p : console.screen.frame().pixels) ASSERT_EQ(p, kBackground);
}

TEST_F(FrameScreen, ASinglePointStillSetsAWindow) {
  setScreenMode(console, 9);
  PlotFrame frame;
  EXPECT_NO_THROW(setUpPlotFrame(console, PlotExtents{2, 2, 2, 2}, frame));
  EXPECT_TRUE(console.screen.graphics.windowActive);
  plotPoint(console.screen, 2.0f, 2.0f);
  // The point is the window's centre: the middle of the screen, give or take the rounding.
  EXPECT_NEAR(console.screen.graphics.lastX, 319.5, 1.0);
  EXPECT_NEAR(console.screen.graphics.lastY, 174.5, 1.0);
}

}  // namespace
}  // namespace torvek
