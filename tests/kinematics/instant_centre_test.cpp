// The direction angle, the instant centre (where the crank and rocker lines meet) and the
// coupler point, checked against plain geometry.
#include "kinematics/instant_centre.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/fatal_error.h"
#include "kinematics/position_solution.h"
#include "support/test_support.h"

namespace torvek {
namespace {

constexpr double kPi = 3.14159265358979323846;

using testing::linkage;

PositionSolution movingPivots(float ax, float ay, float bx, float by) {
  PositionSolution s;
  s.assembled = true;
  s.AX = ax, s.AY = ay, s.BX = bx, s.BY = by;
  s.cosTheta = 1;
  return s;
}

struct Point {
  double x, y;
};

// The meeting point of the line through p and q with the line through r and s.
Point lineIntersection(Point p, Point q, Point r, Point s) {
  const double d1x = q.x - p.x, d1y = q.y - p.y, d2x = s.x - r.x, d2y = s.y - r.y;
  const double t = ((r.x - p.x) * d2y - (r.y - p.y) * d2x) / (d1x * d2y - d1y * d2x);
  return {p.x + t * d1x, p.y + t * d1y};
}

// The distance of c from the line through p and q.
double distanceFromLine(PlanePoint c, Point p, Point q) {
  const double dx = q.x - p.x, dy = q.y - p.y;
  return std::fabs((c.x - p.x) * dy - (c.y - p.y) * dx) / std::hypot(dx, dy);
}

TEST(StoredPi, IsFourArctangentsOfOneAsAFloat) {
  EXPECT_EQ(storedPi(), static_cast<float>(kPi));
}

TEST(DirectionAngle, Cases) {
  struct Case {
    float x, y;
    double expected;
  };
  const Case cases[] = {
      {1, 0, 0},
      {-1, 0, 0},      // the negative x axis gives 0, not pi
      {-1, 1e-7f, 0},  // within 1e-6 radian of the axis
      {-1, -1e-7f, 0},
      {3, 2.9e-6f, 0},
      {2, 2e-5f, 1e-5},  // just outside it
      {0, 1, kPi / 2},   // x = 0 divides by 1e-20
      {0, -1, -kPi / 2},
      {1e-21f, 2, kPi / 2},
      {1, 1, kPi / 4},
      {-1, 1, 3 * kPi / 4},
      {-1, -1, 5 * kPi / 4},
      {1, -1, 7 * kPi / 4},
      {-2, 1, kPi - std::atan(0.5)},
      {4, -1, 2 * kPi - std::atan(0.25)},
      {-1e-21f, -1, kPi / 2},  // the quadrant tests see x < 0: the same line as -pi/2
  };
  for (const Case& c : cases) {
    const float angle = directionAngle(c.x, c.y);
    if (c.expected == 0) {
      EXPECT_EQ(angle, 0.0f) << c.x << ", " << c.y;  // exactly the axis
    } else {
      EXPECT_NEAR(angle, c.expected, 1e-6) << c.x << ", " << c.y;
    }
  }
}

TEST(InstantCentre, FirstPositionIsWhereTheCrankAndRockerLinesMeet) {
  const std::vector<LinkageData> cases = {
      linkage(0, 0, 0, 3, 4, 0, 1, 3),
      linkage(0, 0, 1, 0, 4, 0, 1, 3),
      linkage(-2.5f, 1, -1, 3.5f, 3, -0.5f, 2, 4),
      linkage(10, 10, 12, 9, 15, 10, 14.5f, 13),
      linkage(0, 0, 1, 1, 5, 0, 4, 2),  // crank along 45 degrees, rocker in the second quadrant
  };
  for (const LinkageData& d : cases) {
    const PlanePoint c = instantCentre(d, movingPivots(d.A1x, d.A1y, d.B1x, d.B1y));
    const Point expected =
        lineIntersection({d.A0x, d.A0y}, {d.A1x, d.A1y}, {d.B0x, d.B0y}, {d.B1x, d.B1y});
    EXPECT_NEAR(c.x, expected.x, 1e-4 * (1 + std::fabs(expected.x)));
    EXPECT_NEAR(c.y, expected.y, 1e-4 * (1 + std::fabs(expected.y)));
  }
}

TEST(InstantCentre, LiesOnBothLinesThroughoutAMotion) {
  const LinkageData d = linkage(0, 0, 0, 3, 4, 0, 1, 3);
  const LinkVectors links = prepareLinkVectors(d);
  float previous = 0;
  for (int degrees = 0; degrees <= 360; degrees += 15) {
    const PositionSolution s =
        solvePosition(static_cast<float>(degrees * 0.0174533), d, links, previous);
    ASSERT_TRUE(s.assembled);
    const PlanePoint c = instantCentre(d, s);
    const double scale = 1 + std::hypot(c.x, c.y);
    EXPECT_LT(distanceFromLine(c, {d.A0x, d.A0y}, {s.AX, s.AY}), 1e-5 * scale) << degrees;
    EXPECT_LT(distanceFromLine(c, {d.B0x, d.B0y}, {s.BX, s.BY}), 1e-5 * scale) << degrees;
  }
}

TEST(InstantCentre, CrankAlongTheNegativeXAxisGivesTheSameLine) {
  const LinkageData d = linkage(0, 0, 2, 0, 4, 1, 3, 3);
  const PlanePoint left = instantCentre(d, movingPivots(-2, 0, 3, 3));
  const PlanePoint right = instantCentre(d, movingPivots(2, 0, 3, 3));
  EXPECT_EQ(left.x, right.x);
  EXPECT_EQ(left.y, right.y);
  // The rocker line through (4, 1) and (3, 3) meets the x axis at x = 4.5.
  EXPECT_NEAR(left.x, 4.5, 1e-5);
  EXPECT_NEAR(left.y, 0, 1e-6);
}

TEST(InstantCentre, ParallelLinesPutTheCentreFarOutButFinite) {
  // Crank and rocker both horizontal: sin(alpha - beta) is exactly 0.
  const LinkageData d = linkage(0, 0, 1, 0, 0, 1, 1, 1);
  const PlanePoint c = instantCentre(d, movingPivots(1, 0, 1, 1));
  EXPECT_NEAR(c.x, 1e20, 1e14);  // the distance 1 between the lines over 1e-20
  EXPECT_EQ(c.y, 0);
}

TEST(InstantCentre, CentreBeyondTheFloatRangeIsTheOverflowStop) {
  const LinkageData d = linkage(0, 0, 1, 0, 0, 1e19f, 1, 1e19f);
  try {
    instantCentre(d, movingPivots(1, 0, 1, 1e19f));
    FAIL() << "no fatal error";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.message, "Overflow");
  }
}

TEST(CouplerPoint, FirstPositionGivesBackP1) {
  const LinkageData d = linkage(0, 0, 0, 3, 4, 0, 1, 3, -1.5f, 4.25f);
  float previous = 0;
  const PositionSolution s = solvePosition(0, d, prepareLinkVectors(d), previous);
  const PlanePoint p = couplerPoint(d, s);
  EXPECT_NEAR(p.x, d.P1x, 1e-5);
  EXPECT_NEAR(p.y, d.P1y, 1e-5);
}

TEST(CouplerPoint, MovesRigidlyWithTheCoupler) {
  // P1 off the coupler line, and P1 on it (beyond B1): both keep their distances to A and B.
  for (const LinkageData& d :
       {linkage(0, 0, 0, 3, 4, 0, 1, 3, 0.5f, 5), linkage(0, 0, 0, 3, 4, 0, 1, 3, 2.5f, 3)}) {
    const LinkVectors links = prepareLinkVectors(d);
    float previous = 0;
    for (int degrees = 0; degrees <= 360; degrees += 20) {
      SCOPED_TRACE(degrees);
      const PositionSolution s =
          solvePosition(static_cast<float>(degrees * 0.0174533), d, links, previous);
      ASSERT_TRUE(s.assembled);
      const PlanePoint p = couplerPoint(d, s);
      EXPECT_NEAR(std::hypot(p.x - s.AX, p.y - s.AY), std::hypot(d.P1x - d.A1x, d.P1y - d.A1y),
                  2e-5);
      EXPECT_NEAR(std::hypot(p.x - s.BX, p.y - s.BY), std::hypot(d.P1x - d.B1x, d.P1y - d.B1y),
                  2e-5);
    }
  }
}

TEST(CouplerPoint, DoesNotDependOnB) {
  const LinkageData d = linkage(0, 0, 0, 3, 4, 0, 1, 3, 0.5f, 5);
  PositionSolution s = movingPivots(1, 2, 3, 4);
  s.cosTheta = 0.6f, s.sinTheta = 0.8f;
  const PlanePoint p = couplerPoint(d, s);
  s.BX = -100, s.BY = 250;
  const PlanePoint q = couplerPoint(d, s);
  EXPECT_EQ(p.x, q.x);
  EXPECT_EQ(p.y, q.y);
  // The offset (0.5, 2) from A1, turned by the angle whose cosine is 0.6, from A (1, 2).
  EXPECT_NEAR(p.x, 1 + 0.5 * 0.6 - 2 * 0.8, 1e-6);
  EXPECT_NEAR(p.y, 2 + 0.5 * 0.8 + 2 * 0.6, 1e-6);
}

}  // namespace
}  // namespace torvek
