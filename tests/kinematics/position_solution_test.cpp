// The position solver: solved positions checked against the rigid links of the first
// position, the assembly test, the guarded half-angle division and the branch choice.
#include "kinematics/position_solution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/fatal_error.h"
#include "base/numbers.h"
#include "support/test_support.h"

namespace torvek {
namespace {

using testing::linkage;

// Coupler turned in steps of whole degrees, as the sweep forms it.
float degreesToRadians(double degrees) {
  return static_cast<float>(degrees * 0.0174533);
}

// Assembly in exact terms: the crank's circle about A0 + R(theta) c and the rocker's circle
// about B0 must cut in two points: ||a| - |b|| < |A0 - B0 + R(theta) c| < |a| + |b|.
bool canAssemble(const LinkageData& d, double theta) {
  const double cx = d.B1x - d.A1x, cy = d.B1y - d.A1y;
  const double wx = d.A0x - d.B0x + cx * std::cos(theta) - cy * std::sin(theta);
  const double wy = d.A0y - d.B0y + cx * std::sin(theta) + cy * std::cos(theta);
  const double crank = std::hypot(d.A1x - d.A0x, d.A1y - d.A0y);
  const double rocker = std::hypot(d.B1x - d.B0x, d.B1y - d.B0y);
  const double w = std::hypot(wx, wy);
  return std::fabs(crank - rocker) < w && w < crank + rocker;
}

// A solved position keeps every link of the first position rigid: A is the crank turned by
// the reported crank angle, B - A is the coupler turned by theta, |B - B0| is the rocker.
void expectSolvedPosition(const LinkageData& d, const PositionSolution& s, double theta,
                          double tolerance = 2e-5) {
  ASSERT_TRUE(s.assembled);
  const double phi = s.crankAngle * 0.0174533;
  const double ax = d.A1x - d.A0x, ay = d.A1y - d.A0y;
  EXPECT_NEAR(s.AX, d.A0x + ax * std::cos(phi) - ay * std::sin(phi), tolerance);
  EXPECT_NEAR(s.AY, d.A0y + ax * std::sin(phi) + ay * std::cos(phi), tolerance);
  const double cx = d.B1x - d.A1x, cy = d.B1y - d.A1y;
  EXPECT_NEAR(s.BX - s.AX, cx * std::cos(theta) - cy * std::sin(theta), tolerance);
  EXPECT_NEAR(s.BY - s.AY, cx * std::sin(theta) + cy * std::cos(theta), tolerance);
  EXPECT_NEAR(std::hypot(s.BX - d.B0x, s.BY - d.B0y), std::hypot(d.B1x - d.B0x, d.B1y - d.B0y),
              tolerance);
  EXPECT_NEAR(s.cosTheta, std::cos(theta), 1e-7);
  EXPECT_NEAR(s.sinTheta, std::sin(theta), 1e-7);
}

// Ground 4, crank 3, coupler 1, rocker 3*sqrt(2): the coupler is the shortest link and
// 1 + 4.24 < 3 + 4, so the coupler turns through a whole revolution.
const LinkageData kTurningCoupler = linkage(0, 0, 0, 3, 4, 0, 1, 3);
// Ground 4, crank 1, coupler 3, rocker 3*sqrt(2): the crank turns fully and the coupler only
// rocks, between about -37.1 and +5.9 degrees from the first position.
const LinkageData kRockingCoupler = linkage(0, 0, 1, 0, 4, 0, 1, 3);

TEST(PrepareLinkVectors, OneDifferenceOfPivotsEach) {
  const LinkVectors v = prepareLinkVectors(linkage(1, 2, 4, 7, -3, 5, 10, -1));
  EXPECT_EQ(v.groundVector.x, 4);
  EXPECT_EQ(v.groundVector.y, -3);
  EXPECT_EQ(v.crankVector.x, 3);
  EXPECT_EQ(v.crankVector.y, 5);
  EXPECT_EQ(v.couplerVector.x, 6);
  EXPECT_EQ(v.couplerVector.y, -8);
  EXPECT_EQ(v.rockerVector.x, 13);
  EXPECT_EQ(v.rockerVector.y, -6);
}

TEST(SolvePosition, ThetaZeroGivesBackTheFirstPosition) {
  const std::vector<LinkageData> cases = {
      kTurningCoupler,
      kRockingCoupler,
      linkage(-2.5f, 1, -1, 3.5f, 3, -0.5f, 2, 4),
      linkage(10, 10, 12, 9, 15, 10, 14.5f, 13),
  };
  for (const LinkageData& d : cases) {
    float previous = 0;
    const PositionSolution s = solvePosition(0, d, prepareLinkVectors(d), previous);
    ASSERT_TRUE(s.assembled);
    EXPECT_NEAR(s.crankAngle, 0, 1e-4);
    EXPECT_EQ(previous, s.crankAngle);
    EXPECT_NEAR(s.AX, d.A1x, 1e-5);
    EXPECT_NEAR(s.AY, d.A1y, 1e-5);
    EXPECT_NEAR(s.BX, d.B1x, 1e-5);
    EXPECT_NEAR(s.BY, d.B1y, 1e-5);
  }
}

TEST(SolvePosition, CouplerTurnsThroughAWholeRevolution) {
  const LinkVectors links = prepareLinkVectors(kTurningCoupler);
  float previous = 0;
  PositionSolution last;
  for (int degrees = 0; degrees <= 360; degrees += 10) {
    SCOPED_TRACE(degrees);
    const float theta = degreesToRadians(degrees);
    last = solvePosition(theta, kTurningCoupler, links, previous);
    expectSolvedPosition(kTurningCoupler, last, theta);
  }
  // Following the nearer branch all the way round closes the loop on the first position.
  EXPECT_NEAR(last.crankAngle, 0, 1e-3);
  EXPECT_NEAR(last.AX, kTurningCoupler.A1x, 1e-4);
  EXPECT_NEAR(last.AY, kTurningCoupler.A1y, 1e-4);
}

TEST(SolvePosition, RockingCouplerLocksWhereTheCirclesStopCutting) {
  const LinkVectors links = prepareLinkVectors(kRockingCoupler);
  for (int direction : {1, -1}) {
    SCOPED_TRACE(direction);
    float previous = 0;
    int degrees = 0;
    for (;; degrees += direction) {
      const float theta = degreesToRadians(degrees);
      const float before = previous;
      const PositionSolution s = solvePosition(theta, kRockingCoupler, links, previous);
      EXPECT_EQ(s.assembled, canAssemble(kRockingCoupler, theta));
      if (!s.assembled) {
        EXPECT_EQ(previous, before);  // a failed step keeps the branch
        break;
      }
      expectSolvedPosition(kRockingCoupler, s, theta);
    }
    EXPECT_EQ(degrees, direction > 0 ? 6 : -38);
  }
}

TEST(SolvePosition, NegativeThetaTurnsTheCouplerClockwise) {
  float previous = 0;
  const float theta = degreesToRadians(-20);
  const PositionSolution s =
      solvePosition(theta, kRockingCoupler, prepareLinkVectors(kRockingCoupler), previous);
  expectSolvedPosition(kRockingCoupler, s, theta);
  EXPECT_GT(s.BX - s.AX, 1);  // the upright coupler (0, 3) leans to the right
}

TEST(SolvePosition, ParallelCrankAndRockerAtTheStartAreNotAssembled) {
  // K1 = -4, K2 = 0, K3 = 4: D = 16 + (0 - 16) = 0, a limit of the coupler's rotation.
  const LinkageData d = linkage(0, 0, 1, 0, 4, 1, 3, 1);
  float previous = 7;
  EXPECT_FALSE(solvePosition(0, d, prepareLinkVectors(d), previous).assembled);
  EXPECT_EQ(previous, 7);
}

TEST(SolvePosition, ZeroLengthCrankIsNeverAssembled) {
  const LinkageData d = linkage(1, 1, 1, 1, 4, 0, 2, 3);
  const LinkVectors links = prepareLinkVectors(d);
  for (int degrees = 0; degrees <= 360; degrees += 30) {
    float previous = 0;
    EXPECT_FALSE(solvePosition(degreesToRadians(degrees), d, links, previous).assembled) << degrees;
  }
}

// A0 (0, 0), A1 (1, 0), B0 (0, 3), B1 (1, 1): at THETA = 0, K1 = 0, K2 = -4, K3 = 0, so
// K3 - K1 is exactly 0 and the division uses 1e-20. The roots are t = 0 (the first position)
// and t = 8 / 1e-20, which comes out as the crank turned half round.
TEST(SolvePosition, VanishingHalfAngleDenominatorGivesAHalfTurn) {
  const LinkageData d = linkage(0, 0, 1, 0, 0, 3, 1, 1);
  const LinkVectors links = prepareLinkVectors(d);

  float previous = 0;
  const PositionSolution first = solvePosition(0, d, links, previous);
  expectSolvedPosition(d, first, 0);
  EXPECT_EQ(first.crankAngle, 0);

  previous = 170;
  const PositionSolution reversed = solvePosition(0, d, links, previous);
  expectSolvedPosition(d, reversed, 0);
  EXPECT_NEAR(reversed.crankAngle, 180, 1e-3);
  EXPECT_NEAR(reversed.AX, -1, 1e-6);
  EXPECT_NEAR(reversed.AY, 0, 1e-6);
}

// B1 on A0: turned half round, the coupler A0 - A1 = (-2, 1) becomes the crank (2, -1) itself,
// so the crank at a half turn is one root and K3 - K1 is only rounding noise. The other root,
// A (3.2, 1.6) and B (5.2, 0.6), is the one nearer to 0; its numerator -K2 + sqrt(D) is a
// cancelling difference that must not be divided by that noise.
TEST(SolvePosition, CrankAtAHalfTurnInTheOtherBranchLeavesTheOtherRootExact) {
  const LinkageData d = linkage(1, 2, 3, 1, 4, 4, 1, 2);
  const float theta = degreesToRadians(180);
  float previous = 0;
  const PositionSolution s = solvePosition(theta, d, prepareLinkVectors(d), previous);
  expectSolvedPosition(d, s, theta);
  EXPECT_NEAR(s.AX, 3.2, 1e-5);
  EXPECT_NEAR(s.AY, 1.6, 1e-5);
  EXPECT_NEAR(s.BX, 5.2, 1e-5);
  EXPECT_NEAR(s.BY, 0.6, 1e-5);
}

// Crank (1, 0), coupler (2, 0), B0 (2, 2), coupler turned by the float nearest pi/2 (whose sine
// rounds to 1): K2 = 4 - 4 = 0, so the roots are -sqrt(D) and +sqrt(D) over the same K3 - K1 > 0,
// that is phi = -90 and +90. From 0 both are 90 away: the tie takes the -sqrt(D) root.
TEST(SolvePosition, TieTakesTheFirstRoot) {
  const LinkageData d = linkage(0, 0, 1, 0, 2, 2, 3, 0);
  const LinkVectors links = prepareLinkVectors(d);
  const float theta = 1.5707964f;

  float previous = 0;
  const PositionSolution tie = solvePosition(theta, d, links, previous);
  expectSolvedPosition(d, tie, theta);
  EXPECT_NEAR(tie.crankAngle, -90, 1e-3);
  EXPECT_NEAR(tie.AY, -1, 1e-6);

  previous = 1;  // nearer to +90
  const PositionSolution other = solvePosition(theta, d, links, previous);
  expectSolvedPosition(d, other, theta);
  EXPECT_NEAR(other.crankAngle, 90, 1e-3);
  EXPECT_EQ(other.crankAngle, -tie.crankAngle);
}

// B0 is the centre of the circle through B1 and the two places of B with the crank at 60 and
// at -175 degrees when the coupler is turned by 90 degrees, so those are the two roots there.
TEST(SolvePosition, BranchChoiceTakesTheShortWayRoundTheCircle) {
  const LinkageData d = linkage(0, 0, 1, 0, 6.333171f, -13.08046f, 1, 2);
  const LinkVectors links = prepareLinkVectors(d);
  const float theta = degreesToRadians(90);
  struct Case {
    float previous;
    float expected;
  };
  const Case cases[] = {
      {175, -175},   // -175 is 10 away round the half turn; 60 is 115 away
      {-170, -175},  // from this side the plain difference says the same
      {0, 60},       // 60 is nearer either way
      {-60, -175},   // |-175 + 60| = 115 < |60 + 60| = 120
      {150, -175},   // 35 round the half turn beats 90
      {120, 60},     // 60 beats 65 round the half turn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.previous);
    float previous = c.previous;
    const PositionSolution s = solvePosition(theta, d, links, previous);
    expectSolvedPosition(d, s, theta, 1e-4);
    EXPECT_NEAR(s.crankAngle, c.expected, 0.01);
    EXPECT_EQ(previous, s.crankAngle);
  }
}

TEST(SolvePosition, QuantityBeyondTheFloatRangeIsTheOverflowStop) {
  // The crank's square, 1e40, does not fit a float.
  const LinkageData d = linkage(0, 0, 1e20f, 0, 3, 0, 1e20f, 1);
  float previous = 0;
  try {
    solvePosition(0, d, prepareLinkVectors(d), previous);
    FAIL() << "no fatal error";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.message, "Overflow");
  }
}

}  // namespace
}  // namespace torvek
