// The facts of the slider-cranks from their solved positions, against the textbook formulas:
// the offset slider-crank's stroke, dead centres, time ratio and transmission extremes, and
// the quick return's swing and time ratio. Worked by hand for one example each.
#include <gtest/gtest.h>

#include <cmath>

#include "mechanism/kinds.h"

namespace torvek::mechanism {
namespace {

double degrees(double radians) {
  return radians / kRadian;
}

// The crank's angle in [0, 360) from the slide's direction.
double fromSlide(double crank, double slide) {
  return std::fmod(crank - slide + 720, 360);
}

TEST(SliderCrankFacts, StrokeDeadCentresTimeRatioAndTransmissionAreTheTextbooks) {
  struct Row {
    double r, l, e, slideAngle, crankAngle;
  };
  const Row rows[] = {{1, 3, 0, 0, 0},
                      {1, 3, 1, 0, 45},
                      {2, 5.5, -0.8, 30, 100},
                      {0.5, 0.9, 0.35, -75, 200},
                      {1, 4, 2.5, 180, 10}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.e);
    const Mechanism m =
        *sliderCrank({row.r, row.l, row.e, row.crankAngle, row.slideAngle, {3, 1}, false, false})
             .mechanism;
    const Facts f = mechanismFacts(m);
    ASSERT_TRUE(f.inputTurnsFully);
    const double r = row.r, l = row.l, e = row.e;
    const double farthest = std::sqrt((l + r) * (l + r) - e * e);
    const double nearest = std::sqrt((l - r) * (l - r) - e * e);
    EXPECT_NEAR(f.outputRange, farthest - nearest, 1e-12);
    EXPECT_NEAR(f.outputLargest.value, farthest, 1e-12);
    EXPECT_NEAR(f.outputSmallest.value, nearest, 1e-12);
    // The dead centres: crank and rod stretched out in line, and folded over each other.
    EXPECT_NEAR(fromSlide(f.outputLargest.input, row.slideAngle),
                std::fmod(degrees(std::asin(e / (l + r))) + 360, 360), 1e-9);
    EXPECT_NEAR(fromSlide(f.outputSmallest.input, row.slideAngle),
                180 + degrees(std::asin(e / (l - r))), 1e-9);
    const double alpha = degrees(std::asin(e / (l - r)) - std::asin(e / (l + r)));
    EXPECT_NEAR(f.timeRatio, (180 + std::fabs(alpha)) / (180 - std::fabs(alpha)), 1e-9);
    // The rod against the slide's normal: cos mu = (e - r sin) / l, extreme at sin = +-1.
    ASSERT_EQ(f.transmission.size(), 1u);
    EXPECT_NEAR(f.transmission[0].smallest.value, degrees(std::acos((e + r) / l)), 1e-9);
    EXPECT_NEAR(f.transmission[0].largest.value, degrees(std::acos((e - r) / l)), 1e-9);
  }
}

// Worked by hand: crank 1, rod 3, offset 1. The slider is farthest at sqrt(4^2 - 1) = sqrt(15)
// with the crank at asin(1/4) = 14.4775 deg, nearest at sqrt(2^2 - 1) = sqrt(3) with the crank
// at 180 + asin(1/2) = 210 deg: a stroke of 2.14093, the crank turning 195.5225 deg on the
// slow stroke and 164.4775 deg on the quick one, a time ratio of 1.18875; the rod stands
// 48.19 deg from the slide's normal at worst (acos(2/3)).
TEST(SliderCrankFacts, AWorkedExample) {
  const Mechanism m = *sliderCrank({1, 3, 1, 0, 0, {}, false, false}).mechanism;
  const Facts f = mechanismFacts(m);
  EXPECT_NEAR(f.outputRange, 2.14093, 5e-6);
  EXPECT_NEAR(f.outputLargest.input, 14.4775, 5e-5);
  EXPECT_NEAR(f.outputSmallest.input, 210 - 360, 1e-9);
  EXPECT_NEAR(f.travelToLargest, 164.4775, 5e-5);
  EXPECT_NEAR(f.travelToSmallest, 195.5225, 5e-5);
  EXPECT_NEAR(f.timeRatio, 1.18875, 5e-6);
  EXPECT_NEAR(f.transmission[0].smallest.value, 48.19, 5e-3);
}

// The crank-shaper's quick return: the slot swings 2 asin(r/d) while the crank turns
// 180 + 2 asin(r/d) one way and 180 - 2 asin(r/d) the other. Worked by hand: crank 1, pivots
// 2 apart: a swing of 60 deg and a time ratio of 240 / 120 = 2.
TEST(SliderCrankFacts, TheQuickReturnsSwingAndTimeRatio) {
  const Facts worked = mechanismFacts(*invertedSliderCrank({1, 2, 4, 0, -90, {}}).mechanism);
  EXPECT_NEAR(worked.outputRange, 60, 1e-9);
  EXPECT_NEAR(worked.timeRatio, 2, 1e-9);
  for (const double d : {1.2, 1.5, 3.0, 10.0}) {
    SCOPED_TRACE(d);
    const Mechanism m = *invertedSliderCrank({1, d, 2.5, 30, 20, {1, 2}}).mechanism;
    const Facts f = mechanismFacts(m);
    ASSERT_TRUE(f.inputTurnsFully);
    const double half = degrees(std::asin(1 / d));
    EXPECT_NEAR(f.outputRange, 2 * half, 1e-9);
    EXPECT_NEAR(f.timeRatio, (180 + 2 * half) / (180 - 2 * half), 1e-9);
    // At both ends of the swing the slot is tangent to the crank's circle: square to the crank.
    for (const Extreme& end : {f.outputSmallest, f.outputLargest}) {
      EXPECT_NEAR(solve(m, {end.input, 1, 0}).groups[1].transmission, 90, 1e-9);
    }
  }
}

}  // namespace
}  // namespace torvek::mechanism
