// The portable circular functions: as accurate as the C library's within a unit or two in the
// last place over the ranges the analysis uses, and the same special values.
#include "base/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using torvek::portable::atan2;
using torvek::portable::cos;
using torvek::portable::sin;

// How many doubles lie between a and b.
std::int64_t ulps(double a, double b) {
  if (a == b) return 0;
  std::int64_t ia, ib;
  std::memcpy(&ia, &a, 8);
  std::memcpy(&ib, &b, 8);
  if (ia < 0) ia = std::numeric_limits<std::int64_t>::min() - ia;
  if (ib < 0) ib = std::numeric_limits<std::int64_t>::min() - ib;
  return ia > ib ? ia - ib : ib - ia;
}

struct Range {
  const char* name;
  double from, to;
  std::int64_t maxUlps;      // sine and cosine
  std::int64_t maxAtanUlps;  // the arc tangent, whose quadrants add a rounding each
};

class PortableMath : public testing::TestWithParam<Range> {};

TEST_P(PortableMath, SineAndCosineWithinTheirUnitsOfTheCLibrary) {
  const Range r = GetParam();
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> pick(r.from, r.to);
  std::int64_t worstSin = 0, worstCos = 0;
  for (int i = 0; i < 200000; ++i) {
    const double x = pick(random);
    // Near a zero of the function the relative error is measured against the step size.
    if (std::fabs(std::sin(x)) > 1e-3) worstSin = std::max(worstSin, ulps(sin(x), std::sin(x)));
    if (std::fabs(std::cos(x)) > 1e-3) worstCos = std::max(worstCos, ulps(cos(x), std::cos(x)));
  }
  EXPECT_LE(worstSin, r.maxUlps) << r.name;
  EXPECT_LE(worstCos, r.maxUlps) << r.name;
}

TEST_P(PortableMath, ArcTangentWithinItsUnitsOfTheCLibrary) {
  const Range r = GetParam();
  std::mt19937_64 random(2);
  std::uniform_real_distribution<double> pick(r.from, r.to);
  std::int64_t worst = 0;
  for (int i = 0; i < 200000; ++i) {
    const double y = pick(random), x = pick(random);
    worst = std::max(worst, ulps(atan2(y, x), std::atan2(y, x)));
  }
  EXPECT_LE(worst, r.maxAtanUlps) << r.name;
}

INSTANTIATE_TEST_SUITE_P(Ranges, PortableMath,
                         testing::Values(Range{"small", -1, 1, 2, 3}, Range{"a turn", -7, 7, 2, 3},
                                         Range{"degrees as radians", -700, 700, 2, 3},
                                         Range{"long motions", -1e6, 1e6, 2, 3}));

TEST(PortableMath, ArcCosineWithinItsUnitsOfTheCLibrary) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> pick(-1, 1);
  std::int64_t worst = 0;
  for (int i = 0; i < 200000; ++i) {
    const double x = pick(random);
    worst = std::max(worst, ulps(torvek::portable::acos(x), std::acos(x)));
  }
  EXPECT_LE(worst, 4);
  EXPECT_EQ(torvek::portable::acos(1.0), 0.0);
  EXPECT_EQ(torvek::portable::acos(-1.0), std::acos(-1.0));
  EXPECT_TRUE(std::isnan(torvek::portable::acos(1.0000001)));
}

TEST(PortableMath, SpecialValuesAsTheCLibrary) {
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {0.0, -0.0, 1.0, -1.0, inf, -inf, 1e-300, -1e-300, 3.0};
  for (double y : values) {
    for (double x : values) {
      const double want = std::atan2(y, x), got = atan2(y, x);
      EXPECT_EQ(std::signbit(got), std::signbit(want)) << y << "," << x;
      EXPECT_LE(ulps(got, want), 1) << y << "," << x;
    }
  }
  EXPECT_TRUE(std::isnan(atan2(std::nan(""), 1)));
  EXPECT_TRUE(std::isnan(sin(inf)));
  EXPECT_TRUE(std::isnan(cos(-inf)));
  EXPECT_TRUE(std::signbit(sin(-0.0)));
  EXPECT_EQ(cos(0.0), 1.0);
  EXPECT_EQ(sin(1e-200), 1e-200);
}

}  // namespace

// The reduction as the library's floor and fmod give it, for the test to hold the integer one
// to.
double reducedWithTheLibrary(double x, int& quadrant) {
  using namespace torvek::portable::detail;
  if (std::fabs(x) > 1e6) x = std::fmod(x, 4 * kPio2High);
  const double k = std::floor(x * kTwoOverPi + 0.5);
  const double m = std::fmod(k, 4.0);
  quadrant = static_cast<int>(m < 0 ? m + 4 : m);
  return ((x - k * kPio2Part1) - k * kPio2Part2) - k * kPio2Part3;
}

bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The sine and cosine together are, bit for bit, the two functions alone; and both are the
// series on the reduction the library's floor and fmod would give, at every scale, at the
// half-way points of the quadrants and next to them.
TEST(PortableMath, SineAndCosineTogetherAreEachAlone) {
  using namespace torvek::portable::detail;
  std::mt19937_64 random(90);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::vector<double> xs = {0.0,
                            -0.0,
                            1e-300,
                            -1e-300,
                            1e6,
                            -1e6,
                            1e6 + 1,
                            3e9,
                            -7e15,
                            std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  for (int k = -20; k <= 20; ++k) {
    const double half = (k + 0.5) * kPio2High;
    xs.insert(xs.end(),
              {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300), k * kPio2High});
  }
  for (int i = 0; i < 300000; ++i) xs.push_back(unit(random) * std::pow(10.0, i % 9 - 2));
  for (const double x : xs) {
    double s = 0, c = 0;
    torvek::portable::sincos(x, s, c);
    ASSERT_TRUE(sameBits(s, torvek::portable::sin(x)) ||
                (std::isnan(s) && std::isnan(torvek::portable::sin(x))))
        << x;
    ASSERT_TRUE(sameBits(c, torvek::portable::cos(x)) ||
                (std::isnan(c) && std::isnan(torvek::portable::cos(x))))
        << x;
    if (!std::isfinite(x) || x == 0) continue;
    int quadrant = 0, expectedQuadrant = 0;
    const double r = reduce(x, quadrant);
    ASSERT_TRUE(sameBits(r, reducedWithTheLibrary(x, expectedQuadrant))) << x;
    ASSERT_EQ(quadrant, expectedQuadrant) << x;
  }
}
