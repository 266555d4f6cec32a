// The plot extents: the reset around the fixed pivots, and widening by the points that the
// answers ask for, in order and with strict comparisons.
#include "kinematics/plot_extents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace torvek {
namespace {

void expectExtents(const PlotExtents& e, float xMin, float xMax, float yMin, float yMax) {
  EXPECT_EQ(e.xMin, xMin);
  EXPECT_EQ(e.xMax, xMax);
  EXPECT_EQ(e.yMin, yMin);
  EXPECT_EQ(e.yMax, yMax);
}

TEST(ResetPlotExtents, BoxAroundTheFixedPivots) {
  struct Case {
    float a0x, a0y, b0x, b0y;
    float xMin, xMax, yMin, yMax;
  };
  const Case cases[] = {
      {5, 0, 1, 0, 1, 5, 0, 0},
      {-5, -2, -1, -4, -5, -1, -4, -2},  // does not reach out to the origin
      {0, 0, 3, 4, 0, 3, 0, 4},
      {2, 7, 2, -7, 2, 2, -7, 7},
      {1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a0x << ", " << c.a0y << " / " << c.b0x << ", " << c.b0y);
    LinkageData d;
    d.A0x = c.a0x, d.A0y = c.a0y, d.B0x = c.b0x, d.B0y = c.b0y;
    d.A1x = 100, d.B1y = -100;  // the moving pivots play no part
    PlotExtents e{-1000, 1000, -1000, 1000};
    resetPlotExtents(e, d);
    expectExtents(e, c.xMin, c.xMax, c.yMin, c.yMax);
  }
}

TEST(UpdatePlotExtents, TakesInThePointsTheAnswersAskFor) {
  struct Case {
    const char* couplerCurve;
    const char* centrode;
    LinkagePosition p;
    float xMin, xMax, yMin, yMax;
  };
  // Each case starts from the box (0, 10) x (0, 10).
  const Case cases[] = {
      {"N", "N", {1, 2, 3, 4, 50, 60, 70, 80}, 0, 10, 0, 10},
      {"N", "N", {-1, 5, 12, 11, 50, 60, 70, 80}, -1, 12, 0, 11},
      {"N", "N", {4, -2, 3, -3, 0, 0, 0, 0}, 0, 10, -3, 10},
      {"Y", "N", {1, 2, 3, 4, 50, 60, -7, 80}, -7, 10, 0, 80},
      {"y", "N", {1, 2, 3, 4, 50, 60, -7, 80}, 0, 10, 0, 10},  // only the exact "Y"
      {"YES", "N", {1, 2, 3, 4, 50, 60, -7, 80}, 0, 10, 0, 10},
      {"N", "Y", {1, 2, 3, 4, 50, -60, -7, 80}, 0, 50, -60, 10},
      {"N", "y", {1, 2, 3, 4, 50, -60, -7, 80}, 0, 10, 0, 10},
      {"Y", "Y", {-1, 11, 3, 4, 50, -60, -7, 80}, -7, 50, -60, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.couplerCurve << " " << c.centrode << " " << c.p.AX);
    LinkageData d;
    d.couplerCurveAnswer = c.couplerCurve;
    d.centrodeAnswer = c.centrode;
    PlotExtents e{0, 10, 0, 10};
    updatePlotExtents(e, c.p, d);
    expectExtents(e, c.xMin, c.xMax, c.yMin, c.yMax);
  }
}

// Equal values never replace a bound, so between -0 and +0 the first one met stays: the sign
// of the zero left in xMin shows the order P, A, B, C and the strict comparison.
TEST(UpdatePlotExtents, FirstOfEqualValuesStays) {
  struct Case {
    float PX, AX, BX, CX;
    bool negativeZero;
  };
  const Case cases[] = {
      {-0.0f, 0.0f, 0.0f, 0.0f, true},                                   // P before A
      {0.0f, -0.0f, -0.0f, -0.0f, false}, {5, -0.0f, 0.0f, 0.0f, true},  // A before B
      {5, 0.0f, -0.0f, -0.0f, false},     {5, 5, -0.0f, 0.0f, true},     // B before C
      {5, 5, 0.0f, -0.0f, false},
  };
  LinkageData d;
  d.couplerCurveAnswer = "Y";
  d.centrodeAnswer = "Y";
  for (const Case& c : cases) {
    PlotExtents e{1, 10, 0, 10};
    LinkagePosition p{c.AX, 5, c.BX, 5, c.CX, 5, c.PX, 5};
    updatePlotExtents(e, p, d);
    EXPECT_EQ(e.xMin, 0);
    EXPECT_EQ(std::signbit(e.xMin), c.negativeZero) << c.PX << " " << c.AX << " " << c.BX;
  }
  // A bound already at +0 is not replaced by an equal -0.
  PlotExtents e{0.0f, 10, 0, 10};
  updatePlotExtents(e, LinkagePosition{-0.0f, 5, -0.0f, 5, -0.0f, 5, -0.0f, 5}, d);
  EXPECT_FALSE(std::signbit(e.xMin));
}

TEST(UpdatePlotExtents, ASweepOfPositionsKeepsEveryPointInside) {
  LinkageData d;
  d.A0x = 0, d.B0x = 4;
  d.couplerCurveAnswer = "Y";
  d.centrodeAnswer = "N";
  PlotExtents e;
  resetPlotExtents(e, d);
  const LinkagePosition positions[] = {
      {0, 3, 1, 3, -40, 2, 0.5f, 5},
      {-1, 2.8f, 0, 3.5f, 90, -80, 1, 6},
      {1, 2.5f, 2, 2, 3, 3, 2.5f, -1},
  };
  for (const LinkagePosition& p : positions) updatePlotExtents(e, p, d);
  expectExtents(e, -1, 4, -1, 6);  // C, far out, is left out without the centrode answer
  EXPECT_LE(e.xMin, e.xMax);
  EXPECT_LE(e.yMin, e.yMax);
}

}  // namespace
}  // namespace torvek
