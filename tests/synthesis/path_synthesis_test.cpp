// Path generation: coupler points of random linkages (5 to 9 and 80, with the crank's rotations,
// and without) give back a linkage through them to 1e-6 of the size; Chebyshev's straight-line
// linkage; the budget and the stop flag end the search; bad points refused.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>

#include "support/sanitizers.h"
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

namespace torvek::synthesis {
namespace {

double directionDegrees(Point from, Point to) {
  return std::atan2(to.y - from.y, to.x - from.x) * 180 / 3.14159265358979323846;
}

double gap(Point p, Point q) {
  return std::hypot(p.x - q.x, p.y - q.y);
}

double sumOfSquaredErrors(const Candidate& c) {
  double s = 0;
  for (double e : c.errors) s += e * e;
  return s;
}

// One linkage: every pivot within `tolerance`.
bool oneLinkage(const Linkage& a, const Linkage& b, double tolerance) {
  return gap(a.a0, b.a0) <= tolerance && gap(a.a1, b.a1) <= tolerance &&
         gap(a.b0, b.b0) <= tolerance && gap(a.b1, b.b1) <= tolerance &&
         gap(a.p1, b.p1) <= tolerance;
}

// What every search result must be: no design twice, no coupler point on a moving pivot, and a
// count of its exact designs that is the count of the exact designs offered.
void expectDistinctAndNotTrivial(const PathResult& r, double size, const char* what) {
  int exact = 0;
  for (std::size_t i = 0; i < r.candidates.size(); ++i) {
    const Candidate& c = r.candidates[i];
    EXPECT_GT(gap(c.linkage.p1, c.linkage.a1), 1e-6 * size) << what << ": design " << i + 1;
    EXPECT_GT(gap(c.linkage.p1, c.linkage.b1), 1e-6 * size) << what << ": design " << i + 1;
    exact += c.defect.empty() && c.error <= 1e-9 * size;
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_FALSE(oneLinkage(c.linkage, r.candidates[j].linkage, 1e-6 * size))
          << what << ": designs " << j + 1 << " and " << i + 1 << " are one";
    }
  }
  EXPECT_EQ(exact, r.designs) << what;
}

TEST(PathSearchEnd, ASearchEndsWhenItHasWhatWasAskedOrNothingNewComes) {
  // Five timed points of one linkage, asked for five designs: it has one exact design (once, not
  // five copies a millionth apart), and the search ends long before its ceiling because no new
  // one comes. Three points of a closed path have designs without end: it ends with --keep.
  std::mt19937 random(44);
  const auto six = testing::sample(random, testing::randomLinkage(random), 6, 320, 20);
  struct Case {
    const char* name;
    std::vector<PathPoint> points;
    bool closed;
    unsigned seed;
    int keep;
    bool settles;  // ends because nothing new comes (else: with --keep designs)
  };
  std::vector<PathPoint> sixTimed;
  for (std::size_t i = 0; i < six.positions.size(); ++i)
    sixTimed.push_back({six.positions[i].p, six.travel[i]});
  const std::vector<Case> cases = {
      {"five timed points",
       {{{3, 3}, 0.0},
        {{2.759, 3.363}, 15.0},
        {{2.372, 3.663}, 30.0},
        {{1.890, 3.862}, 45.0},
        {{1.355, 3.943}, 60.0}},
       false,
       1,
       5,
       true},
      {"six timed points of a linkage", sixTimed, false, 3, 10, true},
      {"a closed path of three points",
       {{{0, 0}, {}}, {{1, 0.2}, {}}, {{2, 0}, {}}},
       true,
       2,
       10,
       false},
  };
  for (const Case& c : cases) {
    PathTask task;
    task.points = c.points;
    task.closed = c.closed;
    task.threads = 1;
    task.seed = c.seed;
    task.keep = c.keep;
    task.seconds = 60;
    const PathResult r = synthesisePath(task);
    std::vector<Point> points;
    for (const PathPoint& p : c.points) points.push_back(p.point);
    const double size = taskSize(points);
    ASSERT_FALSE(r.timedOut) << c.name << ": " << r.method;
    EXPECT_EQ(r.settled, c.settles) << c.name << ": " << r.method;
    EXPECT_GE(r.designs, 1) << c.name;
    if (c.settles) {
      EXPECT_LT(r.designs, c.keep) << c.name;
      EXPECT_NE(r.method.find("ended: no new design in "), std::string::npos) << r.method;
      // It waited at least the stated number of starts after the last new design.
      EXPECT_GE(r.starts, kPathPatience) << c.name;
    } else {
      EXPECT_EQ(r.designs, c.keep) << c.name;
      EXPECT_NE(r.method.find("ended: the 10 designs asked for found"), std::string::npos)
          << r.method;
    }
    expectDistinctAndNotTrivial(r, size, c.name);
    // Each exact design offered (a cognate of another among them) passes every point within 1e-9
    // of the size, as the analysis core places it.
    int withoutDefect = 0;
    for (const Candidate& d : r.candidates) {
      if (d.defect.empty() && d.origin.find("nearest") == std::string::npos) {
        ++withoutDefect;
        EXPECT_LE(d.error, 1e-9 * size) << c.name;
      }
    }
    EXPECT_GE(withoutDefect, std::min(c.keep, r.designs)) << c.name;
  }
}

// A sampled linkage's timed points, with the crank's angles measured from its ground line.
std::vector<PathPoint> absolutePoints(const testing::Sampled& s) {
  std::vector<PathPoint> points;
  const double ground = directionDegrees(s.linkage.a0, s.linkage.b0);
  for (const analysis::Position& p : s.positions) {
    double angle = directionDegrees(s.linkage.a0, p.a) - ground;
    if (!points.empty()) {  // the same way round as the travel
      while (angle < *points.back().crankDegrees) angle += 360;
    }
    points.push_back({p.p, angle});
  }
  return points;
}

TEST(PathFixedFrame, TheGivenPivotsAndGroundLineAndAbsoluteCrankAnglesHold) {
  std::mt19937 random(45);
  const auto s = testing::sample(random, testing::randomLinkage(random), 5, 300, 20);
  const Linkage& k = s.linkage;
  const double ground = directionDegrees(k.a0, k.b0);
  struct Case {
    const char* name;
    std::optional<Point> a0, b0;
    std::optional<double> groundAngle;
    bool absolute;
  };
  const std::vector<Case> cases = {
      {"A0 given", k.a0, std::nullopt, std::nullopt, false},
      {"A0 and B0 given", k.a0, k.b0, std::nullopt, false},
      {"A0 and the ground line", k.a0, std::nullopt, ground, false},
      {"absolute crank angles, the frame free", std::nullopt, std::nullopt, std::nullopt, true},
      {"absolute crank angles, A0 and the ground line", k.a0, std::nullopt, ground, true},
  };
  for (const Case& c : cases) {
    PathTask task;
    if (c.absolute) {
      task.points = absolutePoints(s);
    } else {
      for (std::size_t i = 0; i < s.positions.size(); ++i)
        task.points.push_back({s.positions[i].p, s.travel[i]});
    }
    task.a0 = c.a0;
    task.b0 = c.b0;
    task.groundAngleDegrees = c.groundAngle;
    task.absoluteCrankAngles = c.absolute;
    task.threads = 2;
    task.keep = 1;
    task.seconds = 20;
    task.seed = 5;
    const PathResult r = synthesisePath(task);
    ASSERT_FALSE(r.candidates.empty()) << c.name;
    const Candidate& d = r.candidates.front();
    EXPECT_EQ(d.defect, "") << c.name;
    EXPECT_LE(d.error, 1e-9 * s.size) << c.name << ": " << r.method;
    if (c.a0) {
      EXPECT_NEAR(d.linkage.a0.x, c.a0->x, 1e-12 * s.size) << c.name;
      EXPECT_NEAR(d.linkage.a0.y, c.a0->y, 1e-12 * s.size) << c.name;
    }
    if (c.b0) {
      EXPECT_NEAR(d.linkage.b0.x, c.b0->x, 1e-12 * s.size) << c.name;
      EXPECT_NEAR(d.linkage.b0.y, c.b0->y, 1e-12 * s.size) << c.name;
    }
    const double groundFound = directionDegrees(d.linkage.a0, d.linkage.b0);
    if (c.groundAngle) {
      EXPECT_NEAR(groundFound, *c.groundAngle, 1e-9) << c.name;
    }
    if (c.absolute) {
      // The crank at the first point stands at its angle from the ground line.
      double first =
          directionDegrees(d.linkage.a0, d.linkage.a1) - groundFound - *task.points[0].crankDegrees;
      first = std::remainder(first, 360.0);
      EXPECT_NEAR(first, 0, 1e-7) << c.name;
    }
  }
}

TEST(PathBounds, TheConstraintsBoundTheSearchAndNotOnlyTheDesignsShown) {
  // Four untimed points have exact designs without end, most of them with their fixed pivots
  // near the points. Asked for fixed pivots in a small region three sizes away, or for a coupler
  // point far out on the coupler, or for long links, the search looks there: the design is found
  // at once, where a search that only filtered what it found would run to its ceiling.
  std::mt19937 random(46);
  const auto s = testing::sample(random, testing::randomLinkage(random), 4, 200, 30);
  Point centre{0, 0};
  for (const auto& p : s.positions) {
    centre.x += p.p.x / 4;
    centre.y += p.p.y / 4;
  }
  const double size =
      taskSize({s.positions[0].p, s.positions[1].p, s.positions[2].p, s.positions[3].p});
  struct Case {
    const char* name;
    Constraints constraints;
  };
  Constraints far, outThere, long_;
  far.fixedRegion = Region{{centre.x + 2.7 * size, centre.y - 0.3 * size},
                           {centre.x + 3.3 * size, centre.y + 0.3 * size}};
  outThere.couplerRegion = Region{{4 * size, 1 * size}, {5 * size, 2 * size}};
  long_.minLength = 4 * size;
  long_.maxLength = 6 * size;
  for (const Case& c : {Case{"fixed pivots far away", far},
                        Case{"the coupler point far out", outThere}, Case{"long links", long_}}) {
    PathTask task;
    for (const auto& p : s.positions) task.points.push_back({p.p, std::nullopt});
    task.constraints = c.constraints;
    task.threads = 1;
    task.keep = 1;
    task.seconds = 20;
    const PathResult r = synthesisePath(task);
    EXPECT_EQ(r.designs, 1) << c.name << ": " << r.method;
    EXPECT_FALSE(r.timedOut) << c.name;
    int inside = 0;
    for (const Candidate& d : r.candidates) {
      inside += d.defect.empty() && d.error <= 1e-9 * size &&
                brokenConstraint(d, task.constraints).empty();
    }
    EXPECT_EQ(inside, 1) << c.name << ": " << r.method;
  }
}

TEST(PathClosed, ALastPointThatRepeatsTheFirstIsTheClosingOfTheTurn) {
  // Six points of a crank's full turn and the first again.
  std::mt19937 random(47);
  const Linkage k = testing::randomLinkage(random);
  const analysis::Facts facts = analysis::linkageFacts(k, analysis::Driver::Crank);
  analysis::Motion motion;
  motion.driver = analysis::Driver::Crank;
  motion.stepDegrees = 1;
  PathTask untimed, timed;
  for (double t : {0.0, 50.0, 110.0, 170.0, 230.0, 290.0, 360.0}) {
    const Point p = analysis::positionAtTravel(k, facts, motion, std::fmod(t, 360.0)).p;
    untimed.points.push_back({p, std::nullopt});
    timed.points.push_back({p, t});
  }
  const double size = testing::longestLink(k);
  for (PathTask* task : {&untimed, &timed}) {
    task->closed = true;
    task->threads = 2;
    task->keep = 1;
    task->seconds = 20;
    const PathResult r = synthesisePath(*task);
    const char* what = task == &timed ? "timed" : "untimed";
    ASSERT_FALSE(r.candidates.empty()) << what;
    const Candidate& c = r.candidates.front();
    EXPECT_EQ(c.defect, "") << what;
    EXPECT_TRUE(c.driverTurnsFully) << what;
    ASSERT_EQ(c.errors.size(), 7u) << what;
    EXPECT_LE(c.error, 1e-9 * size) << what;
    EXPECT_NEAR(std::fabs(c.driverTravel.back()), 360, 1e-9) << what;
  }
  // Not closed, or timed short of a turn: refused.
  struct Case {
    const char* name;
    PathTask task;
    const char* says;
  };
  PathTask open = untimed, short_ = timed;
  open.closed = false;
  short_.points.back().crankDegrees = 350;
  for (const Case& c : {Case{"not closed", open, "points 1 and 7 coincide"},
                        Case{"short of a turn", short_, "whole turn"}}) {
    try {
      synthesisePath(c.task);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const TaskError& e) {
      EXPECT_NE(e.message.find(c.says), std::string::npos) << c.name << ": " << e.message;
    }
  }
}

TEST(PathBenchmarks, ThePublishedTasksAreMetAtOrBelowThePublishedErrors) {
  // Two tasks as published, with their constraints, and the least sum of squared errors
  // published for them. One thread and a seed: the same search every run.
  struct Case {
    const char* name;
    PathTask task;
    double published;
  };
  PathTask five;
  const double xy5[5][2] = {{3, 3}, {2.759, 3.363}, {2.372, 3.663}, {1.890, 3.862}, {1.355, 3.943}};
  for (int i = 0; i < 5; ++i) five.points.push_back({{xy5[i][0], xy5[i][1]}, 30.0 + 15 * i});
  five.absoluteCrankAngles = true;
  five.a0 = Point{0, 0};
  five.groundAngleDegrees = 0;
  PathTask closed;
  const double xy18[18][2] = {{0.5, 1.1},   {0.4, 1.1},  {0.3, 1.1}, {0.2, 1.0}, {0.1, 0.9},
                              {0.05, 0.75}, {0.02, 0.6}, {0, 0.5},   {0, 0.4},   {0.03, 0.3},
                              {0.1, 0.25},  {0.15, 0.2}, {0.2, 0.3}, {0.3, 0.4}, {0.4, 0.5},
                              {0.5, 0.7},   {0.6, 0.9},  {0.6, 1.0}};
  for (int i = 0; i < 18; ++i) closed.points.push_back({{xy18[i][0], xy18[i][1]}, 20.0 * i});
  closed.closed = true;
  closed.constraints.fixedRegion = Region{{-50, -50}, {50, 50}};
  closed.constraints.couplerRegion = Region{{-50, -50}, {50, 50}};
  for (PathTask* t : {&five, &closed}) {
    t->constraints.kind = LinkageKind::CrankRocker;
    t->constraints.minLength = 0;
    t->constraints.maxLength = 50;
    t->threads = 1;
    t->seed = 1;
    // The search ends by itself in a few seconds; the ceiling only keeps a lost one from running
    // on (the sanitizers run it some ten times slower, to the same end).
#ifdef TORVEK_TEST_ASAN
    t->seconds = 300;
#else
    t->seconds = 20;
#endif
  }
  for (const Case& c :
       {Case{"five timed points, A0 and the ground line fixed", five, 1.92e-6},
        Case{"18 points of a closed curve, crank 20 degrees apart", closed, 0.01608}}) {
    const PathResult r = synthesisePath(c.task);
    EXPECT_FALSE(r.timedOut) << c.name << ": " << r.method;
    double best = INFINITY;
    const Candidate* design = nullptr;
    for (const Candidate& d : r.candidates) {
      if (d.defect.empty() && brokenConstraint(d, c.task.constraints).empty() &&
          sumOfSquaredErrors(d) < best) {
        best = sumOfSquaredErrors(d);
        design = &d;
      }
    }
    ASSERT_NE(design, nullptr) << c.name;
    EXPECT_LE(best, c.published) << c.name;
    EXPECT_EQ(design->grashof, "crank-rocker") << c.name;
    EXPECT_TRUE(design->driverTurnsFully) << c.name;
    if (c.task.a0) {
      EXPECT_EQ(design->linkage.a0.x, 0) << c.name;
      EXPECT_EQ(design->linkage.a0.y, 0) << c.name;
      EXPECT_NEAR(design->linkage.b0.y, 0, 1e-12) << c.name;
      EXPECT_GT(design->linkage.b0.x, 0) << c.name;
      EXPECT_NEAR(directionDegrees(design->linkage.a0, design->linkage.a1), 30, 1e-9) << c.name;
    }
    std::printf("%s: least sum of squared errors %.6g (published %.6g), %lld starts, %.2f s\n",
                c.name, best, c.published, r.starts, r.seconds);
  }
}

}  // namespace
}  // namespace torvek::synthesis
