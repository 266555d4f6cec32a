// Function generation: three precision pairs of a random linkage give back its link ratios; a
// function with its ranges is met exactly at Chebyshev's three points and its structural error
// is measured by the core over the range; start angles not given are searched; more points are
// fitted on the follower's angles, by least squares or minimax, and the constants reported are
// the returned linkage's; the linkage stands where --a0 and --ground-angle put it; bad functions
// and ranges are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "synthesis/expression.h"
#include "synthesis/function_fit.h"
#include "synthesis/random_linkages.h"
#include "synthesis/synthesis.h"

namespace torvek::synthesis {
namespace {

// Checks synthesiseFunction on both forms of its task: angle pairs given outright, and a function
// with its x, input and output ranges. Exact designs are compared with the linkage they were
// sampled from or with the precision points, a fit with more points is compared with the exact
// one, and bad tasks must end in a TaskError whose message names the reason. Angles are in
// degrees, converted by this factor, and length tolerances grow with the sampled linkage's size.
constexpr double kDegree = 180 / 3.14159265358979323846;

double distance(Point p, Point q) {
  return std::hypot(p.x - q.x, p.y - q.y);
}
double direction(Point from, Point to) {
  return std::atan2(to.y - from.y, to.x - from.x) * kDegree;
}

TEST(FunctionSynthesis, ThreePairsOfALinkageGiveBackItsLinkRatios) {
  // The fixed seed repeats the same random sequence on each run, so a failing trial number can be
  // found again.
  std::mt19937 random(31);
  for (int trial = 0; trial < 50; ++trial) {
    const auto s = testing::sample(random, testing::randomLinkage(random), 3);
    const Linkage& m = s.linkage;
    // Both cranks are measured from the line a0 to b0, which makes the pairs independent of how
    // the sampled linkage lies in the plane.
    const double ground = direction(m.a0, m.b0);
    FunctionTask task;
    for (const auto& p : s.positions) {
      task.pairs.push_back({direction(m.a0, p.a) - ground, direction(m.b0, p.b) - ground});
    }
    // Angles alone fix only the ratios of the links. Giving the true ground length sets the scale,
    // so that the lengths below can be compared directly.
    task.groundLength = distance(m.a0, m.b0);
    const FunctionResult r = synthesiseFunction(task);
    // An assertion, not an expectation, because the next lines index the first candidate.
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
  // Only the number of points changes, so the two results differ by the method alone.
  task.points = 7;
  const FunctionResult fitted = synthesiseFunction(task);
  EXPECT_NE(fitted.method.find("least squares"), std::string::npos);
  ASSERT_EQ(fitted.candidates.size(), 1u);
  EXPECT_EQ(fitted.pairs.size(), 7u);
  EXPECT_EQ(fitted.candidates[0].defect, "");
  EXPECT_GT(fitted.candidates[0].error, 1e-6);  // no longer exact at its points
  // Keeps the bound below from resting on an error near zero.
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

// The function tasks of the start search and the fits: y over [x0, x1] on the two ranges.
struct FunctionCase {
  const char* name;
  std::function<double(double)> y;
  double x0, x1, inputRange, outputRange;
};

std::vector<FunctionCase> functionCases() {
  return {{"log10", [](double x) { return std::log10(x); }, 1, 10, 60, 90},
          {"square", [](double x) { return x * x; }, 0, 1, 60, 60},
          {"sine", [](double x) { return std::sin(x); }, 0, 1.5, 90, 60}};
}

FunctionTask taskOf(const FunctionCase& c, int points = 3) {
  FunctionTask task;
  task.function = c.y;
  task.x0 = c.x0;
  task.x1 = c.x1;
  task.inputRange = c.inputRange;
  task.outputRange = c.outputRange;
  task.points = points;
  return task;
}

double rmsOf(const FunctionResult& r) {
  double squares = 0;
  for (const auto& s : r.structuralError) squares += s.errorDegrees * s.errorDegrees;
  return std::sqrt(squares / static_cast<double>(r.structuralError.size()));
}

// The search's design is defect-free, keeps the transmission angle it prefers, and is at least
// as good as every design of a scan of its own starts every 30 degrees that does too.
TEST(FunctionSynthesis, StartsNotGivenAreSearchedForTheBestDefectFreeDesign) {
  for (const FunctionCase& c : functionCases()) {
    SCOPED_TRACE(c.name);
    const FunctionResult searched = synthesiseFunction(taskOf(c));
    ASSERT_EQ(searched.candidates.size(), 1u) << searched.method;
    const Candidate& best = searched.candidates[0];
    EXPECT_EQ(best.defect, "");
    EXPECT_GE(best.smallestTransmission, 30);
    EXPECT_NE(searched.method.find("starts searched"), std::string::npos) << searched.method;
    // The starts it reports are the design's: given back, they give the same linkage.
    FunctionTask again = taskOf(c);
    again.inputStart = searched.inputStart;
    again.outputStart = searched.outputStart;
    const FunctionResult given = synthesiseFunction(again);
    ASSERT_EQ(given.candidates.size(), 1u);
    EXPECT_NEAR(distance(given.candidates[0].linkage.a1, best.linkage.a1), 0, 1e-9);
    EXPECT_NEAR(given.largestStructuralError, searched.largestStructuralError, 1e-9);
    int better = 0, scanned = 0;
    for (double in = 0; in < 360; in += 30) {
      for (double out = 0; out < 360; out += 30) {
        FunctionTask at = taskOf(c);
        at.inputStart = in;
        at.outputStart = out;
        const FunctionResult r = synthesiseFunction(at);
        if (r.candidates.empty() || !r.candidates[0].defect.empty() ||
            r.candidates[0].smallestTransmission < 30) {
          continue;
        }
        ++scanned;
        better += r.largestStructuralError < searched.largestStructuralError - 1e-9;
      }
    }
    EXPECT_GT(scanned, 0);
    EXPECT_EQ(better, 0) << "of " << scanned;
  }
  // The target: log10 over 1 to 10 on 60 and 90 degrees within 2.5 degrees.
  EXPECT_LE(synthesiseFunction(taskOf(functionCases()[0])).largestStructuralError, 2.5);
}

// At the same starts more points fit better: least squares on the follower's angles has a
// smaller RMS structural error than three exact points, minimax a smaller largest error than
// both, and the largest error at the points of minimax is at most that of least squares.
TEST(FunctionSynthesis, MorePointsFitTheAnglesByLeastSquaresOrMinimax) {
  for (const FunctionCase& c : functionCases()) {
    SCOPED_TRACE(c.name);
    const FunctionResult found = synthesiseFunction(taskOf(c));
    FunctionTask task = taskOf(c);
    task.inputStart = found.inputStart;
    task.outputStart = found.outputStart;
    const FunctionResult exact = synthesiseFunction(task);
    task.points = 11;
    const FunctionResult squares = synthesiseFunction(task);
    task.fit = FunctionFit::Minimax;
    const FunctionResult minimax = synthesiseFunction(task);
    for (const FunctionResult* r : {&exact, &squares, &minimax}) {
      ASSERT_EQ(r->candidates.size(), 1u) << r->method;
      EXPECT_EQ(r->candidates[0].defect, "") << r->method;
      ASSERT_EQ(r->structuralError.size(), 201u);
    }
    EXPECT_NE(squares.method.find("least squares"), std::string::npos);
    EXPECT_NE(minimax.method.find("largest angle error made least"), std::string::npos);
    // Least squares: at its eleven pairs the sum of the squared errors (the core's, of the
    // linkage returned) is below that of the three-point design's constants there.
    std::optional<function_fit::Fitted> threeThere;
    for (const int sign : {1, -1}) {
      const auto f = function_fit::measured({exact.k1, exact.k2, exact.k3}, sign, squares.pairs);
      if (f && (!threeThere || f->sumOfSquares < threeThere->sumOfSquares)) threeThere = f;
    }
    ASSERT_TRUE(threeThere);
    double sum = 0;
    for (const double e : squares.candidates[0].errors) sum += e * e;
    EXPECT_LT(sum, threeThere->sumOfSquares);
    EXPECT_LT(minimax.largestStructuralError, exact.largestStructuralError);
    EXPECT_LE(minimax.candidates[0].error, squares.candidates[0].error + 1e-9);
    // No pair is met exactly by a fit (the first pair is not the linkage's place).
    EXPECT_GT(std::fabs(squares.candidates[0].errors[0]), 1e-6);
    // Over the whole range too, where three exact points leave degrees of error.
    if (exact.largestStructuralError > 1) {
      EXPECT_LT(rmsOf(squares), rmsOf(exact));
    }
  }
}

// The constants reported are the returned linkage's: K1 = d/c, K2 = d/a and
// K3 = (a^2 - b^2 + c^2 + d^2) / (2ac) with its own lengths, for exact pairs and for fits.
TEST(FunctionSynthesis, TheConstantsReportedDescribeTheLinkageReturned) {
  for (const int points : {3, 4, 7}) {
    for (const FunctionFit fit : {FunctionFit::LeastSquares, FunctionFit::Minimax}) {
      SCOPED_TRACE(std::to_string(points) + " " + functionFitName(fit));
      FunctionTask task;
      task.batch = compileExpression("log10(x)");
      task.x0 = 1;
      task.x1 = 10;
      task.inputStart = 30;
      task.inputRange = 90;
      task.outputStart = 240;
      task.outputRange = 90;
      task.points = points;
      task.fit = fit;
      task.groundLength = 2;
      const FunctionResult r = synthesiseFunction(task);
      ASSERT_EQ(r.candidates.size(), 1u) << r.method;
      const Linkage& k = r.candidates[0].linkage;
      const double d = distance(k.a0, k.b0), b = distance(k.a1, k.b1);
      // Signed: a negative constant is a link pointing the other way.
      const double a = d / r.k2, c = d / r.k1;
      EXPECT_NEAR(std::fabs(a), distance(k.a0, k.a1), 1e-9);
      EXPECT_NEAR(std::fabs(c), distance(k.b0, k.b1), 1e-9);
      EXPECT_NEAR(r.k3, (a * a - b * b + c * c + d * d) / (2 * a * c), 1e-9);
      // And Freudenstein's equation holds at the linkage's own first position.
      const double in = direction(k.a0, k.a1) - direction(k.a0, k.b0);
      const double out = direction(k.b0, k.b1) - direction(k.a0, k.b0) + (c < 0 ? 180 : 0);
      const double rad = 1 / kDegree;
      EXPECT_NEAR(
          std::cos((in - (a < 0 ? 180 : 0) - out) * rad),
          -r.k1 * std::cos((in - (a < 0 ? 180 : 0)) * rad) + r.k2 * std::cos(out * rad) + r.k3,
          1e-9);
    }
  }
}

// Where the linkage stands: A0 and the ground line's direction move and turn the design whole,
// its lengths, errors and structural error unchanged.
TEST(FunctionSynthesis, TheLinkageStandsWhereA0AndTheGroundAngleSay) {
  FunctionTask task = taskOf(functionCases()[0], 5);
  task.inputStart = 300;
  task.outputStart = 0;
  const FunctionResult here = synthesiseFunction(task);
  task.a0 = {2, -3};
  task.groundAngleDegrees = 35;
  const FunctionResult there = synthesiseFunction(task);
  ASSERT_EQ(here.candidates.size(), 1u);
  ASSERT_EQ(there.candidates.size(), 1u);
  const Linkage &p = here.candidates[0].linkage, &q = there.candidates[0].linkage;
  EXPECT_EQ(q.a0.x, 2);
  EXPECT_EQ(q.a0.y, -3);
  EXPECT_NEAR(direction(q.a0, q.b0), 35, 1e-9);
  EXPECT_NEAR(distance(q.a0, q.a1), distance(p.a0, p.a1), 1e-12);
  EXPECT_NEAR(distance(q.a1, q.b1), distance(p.a1, p.b1), 1e-12);
  EXPECT_NEAR(distance(q.b0, q.b1), distance(p.b0, p.b1), 1e-12);
  EXPECT_NEAR(direction(q.a0, q.a1) - 35, direction(p.a0, p.a1), 1e-9);
  EXPECT_NEAR(there.largestStructuralError, here.largestStructuralError, 1e-9);
  EXPECT_EQ(there.candidates[0].defect, "");
}

}  // namespace
}  // namespace torvek::synthesis
