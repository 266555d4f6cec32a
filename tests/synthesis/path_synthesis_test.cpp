// Path generation: coupler points of random linkages (5 to 9 and 80, with the crank's rotations,
// and without) give back a linkage through them to 1e-6 of the size; Chebyshev's straight-line
// linkage; the budget and the stop flag end the search; bad points refused.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>

#include "synthesis/random_linkages.h"
#include "synthesis/synthesis.h"

namespace torvek::synthesis {
namespace {

PathTask taskFrom(const testing::Sampled& s, bool timed) {
  PathTask task;
  for (std::size_t i = 0; i < s.positions.size(); ++i) {
    PathPoint p;
    p.point = s.positions[i].p;
    if (timed) p.crankDegrees = s.travel[i];
    task.points.push_back(p);
  }
  task.threads = 2;
  task.keep = 1;
  task.seconds = 20;  // a bound only: the search ends at the first exact design
  return task;
}

// The best candidate passes through every point, as the analysis core places it.
void expectThrough(const PathResult& r, const PathTask& task, double size, const char* what) {
  ASSERT_FALSE(r.candidates.empty()) << what << ": " << r.starts << " starts";
  const Candidate& c = r.candidates.front();
  EXPECT_EQ(c.defect, "") << what;
  EXPECT_LE(c.error, 1e-6 * size) << what;
  ASSERT_EQ(c.errors.size(), task.points.size());
  // The first position is at the first point.
  EXPECT_NEAR(c.linkage.p1.x, task.points[0].point.x, 1e-6 * size) << what;
  EXPECT_NEAR(c.linkage.p1.y, task.points[0].point.y, 1e-6 * size) << what;
}

TEST(PathSynthesis, TimedPointsOfRandomLinkagesAreMetToAMillionthOfTheSize) {
  std::mt19937 random(41);
  for (int count = 5; count <= 9; ++count) {
    const auto s = testing::sample(random, testing::randomLinkage(random), count, 320, 15);
    PathTask task = taskFrom(s, true);
    task.seed = static_cast<unsigned>(count);
    const PathResult r = synthesisePath(task);
    expectThrough(r, task, s.size, ("timed, " + std::to_string(count) + " points").c_str());
    if (!r.candidates.empty()) {
      // The crank turns as prescribed.
      const Candidate& c = r.candidates.front();
      for (std::size_t i = 0; i < c.driverTravel.size(); ++i) {
        EXPECT_NEAR(c.driverTravel[i], s.travel[i], 1e-6) << count;
      }
    }
  }
}

TEST(PathSynthesis, UntimedPointsOfRandomLinkagesAreMetToAMillionthOfTheSize) {
  std::mt19937 random(42);
  for (int count : {5, 6}) {
    const auto s = testing::sample(random, testing::randomLinkage(random), count, 320, 20);
    PathTask task = taskFrom(s, false);
    task.seed = static_cast<unsigned>(count);
    expectThrough(synthesisePath(task), task, s.size,
                  ("untimed, " + std::to_string(count) + " points").c_str());
  }
}

TEST(PathSynthesis, EightyTimedPointsAreMetAndMoreThanTheMostAreRefused) {
  // 80 points 4 degrees of the crank apart: 556 misses, more than a search once had room for.
  std::mt19937 random(43);
  testing::Sampled s;
  s.linkage = testing::randomLinkage(random);
  s.size = testing::longestLink(s.linkage);
  const analysis::Facts facts = analysis::linkageFacts(s.linkage, analysis::Driver::Crank);
  analysis::Motion motion;
  motion.driver = analysis::Driver::Crank;
  motion.stepDegrees = 1;
  for (int i = 0; i < 80; ++i) {
    s.travel.push_back(4.0 * i);
    s.positions.push_back(analysis::positionAtTravel(s.linkage, facts, motion, s.travel.back()));
  }
  PathTask task = taskFrom(s, true);
  task.seed = 80;
  expectThrough(synthesisePath(task), task, s.size, "timed, 80 points");

  // One more than the most: refused, with the count.
  PathTask many;
  for (int i = 0; i < 201; ++i)
    many.points.push_back({{std::cos(i * 0.03), std::sin(i * 0.03)}, {}});
  try {
    synthesisePath(many);
    ADD_FAILURE() << "201 points accepted";
  } catch (const TaskError& e) {
    EXPECT_NE(e.message.find("at most 200 points, 201 given"), std::string::npos) << e.message;
  }
}

TEST(PathSynthesis, ChebyshevsLinkageDrawsAStraightLineAndPointsOnTheLineAreMet) {
  // Chebyshev's straight-line linkage: ground 2, crossed rockers 2.5, coupler 1, the coupler's
  // middle at (1, 2) when it is level.
  analysis::Linkage k;
  k.a0 = {0, 0};
  k.b0 = {2, 0};
  k.a1 = {1.5, 2};
  k.b1 = {0.5, 2};
  k.p1 = {1, 2};
  const analysis::Facts facts = analysis::linkageFacts(k, analysis::Driver::Crank);
  analysis::Motion motion;
  motion.driver = analysis::Driver::Crank;
  motion.stepDegrees = 1;
  double low = 1e9, high = -1e9;
  for (double t = 0; t <= 35; t += 0.5) {
    const auto p = analysis::positionAtTravel(k, facts, motion, t);
    low = std::min(low, p.p.y);
    high = std::max(high, p.p.y);
  }
  motion.stepDegrees = -1;
  for (double t = 0; t <= 15; t += 0.5) {
    const auto p = analysis::positionAtTravel(k, facts, motion, t);
    low = std::min(low, p.p.y);
    high = std::max(high, p.p.y);
  }
  EXPECT_GE(low, 2 - 1e-9);  // above the line, touching it at the level position
  EXPECT_LE(high, 2.006);    // within 0.3 % of its height over a stroke of about 1.8

  // Five points exactly on that line, without timing: a four-bar through all of them.
  PathTask task;
  for (double x : {0.2, 0.6, 1.0, 1.4, 1.8}) task.points.push_back({{x, 2}, std::nullopt});
  task.threads = 2;
  task.keep = 1;
  task.seconds = 20;
  task.seed = 7;
  expectThrough(synthesisePath(task), task, 1.6, "straight line");
}

TEST(PathSynthesis, TheBudgetAndTheStopFlagEndTheSearch) {
  // Nine points on a circle in a wild order: no four-bar passes through them in this order.
  PathTask task;
  for (int i = 0; i < 9; ++i) {
    const double a = (i * 4 % 9) * 40 * 3.14159265358979 / 180;
    task.points.push_back({{std::cos(a) + 0.3 * (i % 2), std::sin(a)}, std::nullopt});
  }
  task.threads = 2;
  task.seconds = 0.3;
  auto start = std::chrono::steady_clock::now();
  PathResult r = synthesisePath(task);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(r.timedOut);
  EXPECT_LT(took, 0.3 + 2.0);  // the budget, and one local search per thread at most beyond it
  std::atomic<bool> stop{true};
  task.stop = &stop;
  task.seconds = 60;
  start = std::chrono::steady_clock::now();
  r = synthesisePath(task);
  took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(r.stopped);
  EXPECT_LT(took, 2.0);
}

TEST(PathSynthesis, BadPointsAreRefusedWithAReason) {
  const double nan = std::nan("");
  struct Case {
    const char* name;
    std::vector<PathPoint> points;
    double seconds;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"two points", {{{0, 0}, {}}, {{1, 0}, {}}}, 1, "at least 3"},
      {"coincident", {{{0, 0}, {}}, {{1, 0}, {}}, {{0, 0}, {}}}, 1, "coincide"},
      {"nan", {{{0, 0}, {}}, {{nan, 0}, {}}, {{0, 1}, {}}}, 1, "not finite"},
      {"timing on some only", {{{0, 0}, 0.0}, {{1, 0}, {}}, {{0, 1}, 20.0}}, 1, "every point"},
      {"timing not from zero", {{{0, 0}, 5.0}, {{1, 0}, 10.0}, {{0, 1}, 20.0}}, 1, "first point"},
      {"timing back and forth", {{{0, 0}, 0.0}, {{1, 0}, 30.0}, {{0, 1}, 20.0}}, 1, "grow one way"},
      {"no budget", {{{0, 0}, {}}, {{1, 0}, {}}, {{0, 1}, {}}}, 0, "time budget"},
  };
  for (const Case& c : cases) {
    PathTask task;
    task.points = c.points;
    task.seconds = c.seconds;
    try {
      synthesisePath(task);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const TaskError& e) {
      EXPECT_NE(e.message.find(c.says), std::string::npos) << c.name << ": " << e.message;
    }
  }
}

}  // namespace
}  // namespace torvek::synthesis
