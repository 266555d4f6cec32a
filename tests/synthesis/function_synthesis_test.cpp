// Function generation: three precision pairs of a random linkage give back its link ratios; a
// function with its ranges is met exactly at Chebyshev's three points and its structural error
// is measured by the core over the range; bad functions and ranges are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "synthesis/expression.h"
#include "synthesis/random_linkages.h"
#include "synthesis/synthesis.h"

namespace torvek::synthesis {
namespace {

constexpr double kDegree = 180 / 3.14159265358979323846;

double distance(Point p, Point q) {
  return std::hypot(p.x - q.x, p.y - q.y);
}
double direction(Point from, Point to) {
  return std::atan2(to.y - from.y, to.x - from.x) * kDegree;
}

TEST(FunctionSynthesis, ThreePairsOfALinkageGiveBackItsLinkRatios) {
  std::mt19937 random(31);
  for (int trial = 0; trial < 50; ++trial) {
    const auto s = testing::sample(random, testing::randomLinkage(random), 3);
    const Linkage& m = s.linkage;
    const double ground = direction(m.a0, m.b0);
    FunctionTask task;
    for (const auto& p : s.positions) {
      task.pairs.push_back({direction(m.a0, p.a) - ground, direction(m.b0, p.b) - ground});
    }
    task.groundLength = distance(m.a0, m.b0);
    const FunctionResult r = synthesiseFunction(task);
    ASSERT_EQ(r.candidates.size(), 1u) << r.method;
    const Linkage& k = r.candidates[0].linkage;
    const double size = s.size;
    EXPECT_NEAR(distance(k.a0, k.a1), distance(m.a0, m.a1), 1e-9 * size) << trial;
    EXPECT_NEAR(distance(k.a1, k.b1), distance(m.a1, m.b1), 1e-9 * size) << trial;
    EXPECT_NEAR(distance(k.b0, k.b1), distance(m.b0, m.b1), 1e-9 * size) << trial;
    EXPECT_EQ(r.candidates[0].defect, "") << trial;
    EXPECT_LE(r.candidates[0].error, 1e-7) << trial;  // degrees
  }
}

TEST(FunctionSynthesis, ALogarithmIsMetAtChebyshevsPointsAndItsStructuralErrorMeasured) {
  FunctionTask task;
  task.batch = compileExpression("log10(x)");
  task.x0 = 1;
  task.x1 = 10;
  task.inputStart = 30;
  task.inputRange = 90;
  task.outputStart = 240;
  task.outputRange = 90;
  const FunctionResult r = synthesiseFunction(task);
  ASSERT_EQ(r.pairs.size(), 3u);
  // Chebyshev's points for 1..10: 5.5 -+ 4.5 cos 30 degrees, and the middle.
  EXPECT_NEAR(r.pairs[0].inputDegrees, 30 + 90 * (4.5 - 4.5 * std::sqrt(3) / 2) / 9, 1e-12);
  EXPECT_NEAR(r.pairs[1].inputDegrees, 75, 1e-12);
  ASSERT_EQ(r.candidates.size(), 1u) << r.method;
  const Candidate& c = r.candidates[0];
  EXPECT_EQ(c.defect, "");
  EXPECT_LE(c.error, 1e-7);
  ASSERT_EQ(r.structuralError.size(), 201u);
  EXPECT_GT(r.largestStructuralError, 0.01);
  EXPECT_LT(r.largestStructuralError, 5);
  // The error vanishes at the precision points: it changes sign between them.
  int changes = 0;
  for (std::size_t i = 1; i < r.structuralError.size(); ++i) {
    changes +=
        (r.structuralError[i].errorDegrees > 0) != (r.structuralError[i - 1].errorDegrees > 0);
  }
  EXPECT_GE(changes, 3);
}

TEST(FunctionSynthesis, MorePairsAreFittedByLeastSquares) {
  FunctionTask task;
  task.function = [](double x) { return x * x; };
  task.x0 = 0;
  task.x1 = 1;
  task.inputStart = 120;
  task.inputRange = 60;
  task.outputStart = 240;
  task.outputRange = 60;
  task.points = 3;
  const FunctionResult exact = synthesiseFunction(task);
  task.points = 7;
  const FunctionResult fitted = synthesiseFunction(task);
  EXPECT_NE(fitted.method.find("least squares"), std::string::npos);
  ASSERT_EQ(fitted.candidates.size(), 1u);
  EXPECT_EQ(fitted.pairs.size(), 7u);
  EXPECT_EQ(fitted.candidates[0].defect, "");
  EXPECT_GT(fitted.candidates[0].error, 1e-6);  // no longer exact at its points
  EXPECT_GT(exact.largestStructuralError, 0.1);
  EXPECT_LT(fitted.largestStructuralError, 3 * exact.largestStructuralError);
}

TEST(FunctionSynthesis, BadTasksAreRefusedWithAReason) {
  struct Case {
    const char* name;
    std::string expression;
    double x0, x1, input, output;
    std::vector<AnglePair> pairs;
    const char* says;
  };
  const double nan = std::nan("");
  const std::vector<Case> cases = {
      {"two pairs", "", 0, 0, 0, 0, {{10, 20}, {30, 40}}, "at least 3"},
      {"same input twice", "", 0, 0, 0, 0, {{10, 20}, {30, 40}, {370, 50}}, "same input"},
      {"nan pair", "", 0, 0, 0, 0, {{10, 20}, {nan, 40}, {50, 50}}, "not finite"},
      {"empty x range", "x", 2, 2, 60, 60, {}, "empty"},
      {"zero input range", "x", 1, 2, 0, 60, {}, "input range is zero"},
      {"zero output range", "x", 1, 2, 60, 0, {}, "output range is zero"},
      {"undefined over the range", "sqrt(x)", -1, 1, 60, 60, {}, "not defined"},
      {"log of zero", "log10(x)", 0, 1, 60, 60, {}, "not defined"},
      {"does not parse", "log10(x", 1, 2, 60, 60, {}, "does not parse"},
      {"unknown name", "y + 1", 1, 2, 60, 60, {}, "does not parse"},
      {"flat", "1 + 0 * x", 1, 2, 60, 60, {}, "same value"},
  };
  for (const Case& c : cases) {
    try {
      FunctionTask task;
      task.pairs = c.pairs;
      if (!c.expression.empty()) {
        task.batch = compileExpression(c.expression);
        task.x0 = c.x0;
        task.x1 = c.x1;
        task.inputRange = c.input;
        task.outputRange = c.output;
      }
      synthesiseFunction(task);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const TaskError& e) {
      EXPECT_NE(e.message.find(c.says), std::string::npos) << c.name << ": " << e.message;
    }
  }
}

}  // namespace
}  // namespace torvek::synthesis
