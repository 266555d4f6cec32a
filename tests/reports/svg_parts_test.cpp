// The SVG writers' shared parts at their boundaries: the tick step's thresholds, ticks counted
// by an integer (a huge coordinate with a tiny step ends, and no axis has too many), and the
// digits of a tick's number.
#include "reports/svg_parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace torvek::reports::svg {
namespace {

// Each row sits at or just beside a threshold of the choice between 1, 2, 5 and 10, so that a
// threshold moved or a wanted count changed gives another step.
TEST(SvgParts, TheTickStepIsOneTwoOrFiveTimesAPowerOfTenNearASeventhOfTheSpan) {
  struct Case {
    double span, step;
  };
  for (const Case& c :
       {Case{7, 1}, Case{10.49, 1}, Case{10.5, 2}, Case{24.49, 2}, Case{24.5, 5}, Case{52.49, 5},
        Case{52.5, 10}, Case{70, 10}, Case{0.7, 0.1}, Case{3.5e-6, 5e-7}, Case{7e9, 1e9},
        Case{360, 50}, Case{1, 0.1}, Case{1.1, 0.2}}) {
    EXPECT_DOUBLE_EQ(tickStep(c.span), c.step) << c.span;
  }
  EXPECT_DOUBLE_EQ(tickStep(100, 5), 20);
  for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
    EXPECT_EQ(tickStep(bad), 1) << bad;
  }
}

TEST(SvgParts, TicksAreTheMultiplesOfTheStepCountedWithACap) {
  EXPECT_EQ(ticks(-1.2, 3.1, 1), (std::vector<double>{-1, 0, 1, 2, 3}));
  EXPECT_EQ(ticks(0, 1, 0.5), (std::vector<double>{0, 0.5, 1}));  // both ends, when on a tick
  EXPECT_EQ(ticks(0.1, 0.3, 0.1).size(), 2u);  // 0.1 and 0.2; 3 * 0.1 is above 0.3
  // A coordinate of 4e10 with a step of 0.5: every tick, as the step's multiples.
  const std::vector<double> far = ticks(4e10, 4e10 + 2, 0.5);
  EXPECT_EQ(far, (std::vector<double>{4e10, 4e10 + 0.5, 4e10 + 1, 4e10 + 1.5, 4e10 + 2}));
  // Steps below the coordinates' resolution, or too many ticks: none, at once.
  EXPECT_TRUE(ticks(4e10, 4e10 + 1e-5, 1e-7).empty());
  EXPECT_TRUE(ticks(1e300, 1.0000001e300, 1e-10).empty());
  EXPECT_TRUE(ticks(0, 1, 1e-9).empty());
  EXPECT_EQ(ticks(0, kMostTicks - 1, 1).size(), kMostTicks);
  EXPECT_TRUE(ticks(0, kMostTicks, 1).empty());
  EXPECT_TRUE(ticks(1, 0, 0.1).empty());
  EXPECT_TRUE(ticks(0, 1, 0).empty());
  EXPECT_TRUE(ticks(0, NAN, 0.1).empty());
}

TEST(SvgParts, ATicksNumberHasTheDigitsThatTellItsNeighboursApart) {
  struct Case {
    double value, step, lo, hi;
    const char* text;
  };
  for (const Case& c :
       {Case{0.5, 0.5, 0, 2, "0.5"}, Case{1e-17, 0.1, -1, 1, "0"}, Case{-2.5e-8, 0.1, -1, 1, "0"},
        Case{250, 50, 0, 400, "250"}, Case{1234567, 1, 1234560, 1234570, "1234567"},
        Case{4e10 + 0.5, 0.5, 4e10, 4e10 + 2, "40000000000.5"}, Case{1e20, 1e19, 0, 2e20, "1e+20"},
        Case{0.0002, 0.0001, 0, 0.001, "0.0002"}}) {
    EXPECT_EQ(tickLabel(c.value, c.step, c.lo, c.hi), c.text) << c.value;
  }
}

TEST(SvgParts, ABrokenPathLeavesOutWhatIsMissingOrOutside) {
  View v;
  v.left = 10;
  v.top = 20;
  v.xLo = 0;
  v.xHi = 10;
  v.yLo = 0;
  v.yHi = 10;
  v.xScale = v.yScale = 2;
  const std::vector<Point> points = {{0, 0}, {1, 1}, {2, 2}, {50, 3}, {3, 3}, {4, 4}};
  const std::vector<bool> present = {true, true, false, true, true, true};
  EXPECT_EQ(brokenPath(v, points, present, {0, 10, 0, 10}),
            "M10.00,40.00 L12.00,38.00 M16.00,34.00 L18.00,32.00");
  EXPECT_EQ(brokenPath(v, {}, {}, {0, 1, 0, 1}), "M0,0");
}

}  // namespace
}  // namespace torvek::reports::svg
