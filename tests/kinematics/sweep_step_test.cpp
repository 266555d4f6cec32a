// One step of a sweep on its own: the angle it is solved for, the stored THETA, the coupler
// point only where one is asked for, and the branch carried from step to step.
#include "kinematics/sweep_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/test_support.h"

namespace torvek {
namespace {

using testing::linkage;

std::vector<SweepStep> wholeSweep(const LinkageData& d, MotionRange range) {
  const SweepPlan plan = planSweep(d, range);
  std::vector<SweepStep> steps;
  float previous = 0;
  for (std::int64_t i = 1; stepInRange(plan, i); ++i) {
    steps.push_back(solveSweepStep(plan, d, i, previous));
    if (!steps.back().assembled) break;
  }
  return steps;
}

TEST(SweepStep, KeepsTheThetaThatThePositionWasSolvedFor) {
  const std::vector<SweepStep> steps = wholeSweep(linkage(0, 0, 0, 3, 4, 0, 1, 3), {30, 10});
  ASSERT_EQ(steps.size(), 4u);
  const float printed[] = {0, 10, 19.999998f, 29.999998f};  // from the stored radians
  for (std::size_t k = 0; k < steps.size(); ++k) {
    EXPECT_EQ(steps[k].step, static_cast<std::int64_t>(k + 1));
    EXPECT_NEAR(steps[k].theta, static_cast<float>(k) * 0.174533f, 1e-6);
    EXPECT_NEAR(steps[k].position.THETA, printed[k], 2e-6) << k;
  }
}

TEST(SweepStep, CouplerPointOnlyWhereTheAnswerAsksForIt) {
  LinkageData d = linkage(0, 0, 0, 3, 4, 0, 1, 3);
  d.P1x = 0.5f, d.P1y = 5;
  for (const char* answer : {"Y", "N", "y"}) {
    SCOPED_TRACE(answer);
    d.couplerCurveAnswer = answer;
    for (const SweepStep& s : wholeSweep(d, {30, 10})) {
      const bool asked = d.couplerCurveAnswer == "Y";
      EXPECT_EQ(s.position.hasCouplerPoint, asked);
      if (asked) {
        EXPECT_NEAR(std::hypot(s.position.PX - s.position.AX, s.position.PY - s.position.AY),
                    std::hypot(0.5, 2), 2e-5);
      } else {
        EXPECT_EQ(s.position.PX, 0);
      }
    }
  }
}

TEST(SweepStep, AStepThatCannotBeAssembledKeepsItsTheta) {
  // The coupler only rocks, up to about 5.94 degrees.
  const std::vector<SweepStep> steps = wholeSweep(linkage(0, 0, 1, 0, 4, 0, 1, 3), {10, 3});
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_FALSE(steps.back().assembled);
  EXPECT_EQ(steps.back().step, 3);
  EXPECT_NEAR(steps.back().position.THETA, 6, 1e-5);
}

// A drag link whose crank passes the half turn from its first direction: a plain difference
// of crank angles jumps to the other assembly there (A moved 4.8 units in one step at THETA
// 150), and the full turn did not come back to the first position.
TEST(SweepStep, ADragLinkStaysOnItsAssemblyThroughTheWholeTurn) {
  const LinkageData d = linkage(0, 0, 0, 3, 1, 0, 3.3896930284582307f, 2.1282310094860772f);
  const std::vector<SweepStep> steps = wholeSweep(d, {360, 10});
  ASSERT_EQ(steps.size(), 37u);
  for (std::size_t k = 1; k < steps.size(); ++k) {
    ASSERT_TRUE(steps[k].assembled) << k;
    const LinkagePosition& a = steps[k - 1].position;
    const LinkagePosition& b = steps[k].position;
    // The crank is 3 long; a 10-degree coupler step turns it by far less than a right angle.
    EXPECT_LT(std::hypot(b.AX - a.AX, b.AY - a.AY), 2.0) << "THETA " << b.THETA;
  }
  const LinkagePosition& first = steps.front().position;
  const LinkagePosition& last = steps.back().position;
  EXPECT_NEAR(last.AX, first.AX, 1e-4);
  EXPECT_NEAR(last.AY, first.AY, 1e-4);
  EXPECT_NEAR(last.BX, first.BX, 1e-4);
  EXPECT_NEAR(last.BY, first.BY, 1e-4);
}

}  // namespace
}  // namespace torvek
