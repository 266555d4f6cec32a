// Four faults of the analysis core, each with the linkage that showed it: a degenerate first
// position taken for a good one, a change point passed by switching forms with rates of 1e16,
// transmission extremes refined next to one sample only, and the rates' sign along the motion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/analysis.h"

namespace torvek::analysis {
namespace {

constexpr double kRadian = std::numbers::pi / 180;

double distance(Point p, Point q) {
  return std::hypot(p.x - q.x, p.y - q.y);
}

Point minus(Point p, Point q) {
  return {p.x - q.x, p.y - q.y};
}

std::vector<Position> run(const Linkage& k, const Motion& m, Summary* summary = nullptr) {
  const Facts f = linkageFacts(k, m);
  std::vector<Position> rows;
  const Summary s = analyseMotion(k, f, m, [&](const Position& p) { rows.push_back(p); });
  if (summary) *summary = s;
  return rows;
}

Motion motion(Driver d, double range, double step) {
  Motion m;
  m.driver = d;
  m.rangeDegrees = range;
  m.stepDegrees = step;
  return m;
}

double largestLink(const Linkage& k) {
  return std::max(
      {distance(k.a0, k.b0), distance(k.a0, k.a1), distance(k.a1, k.b1), distance(k.b0, k.b1)});
}

// A first position whose driven dyad is in line only against the linkage's size (its centre
// line is itself rounding noise) is a limit or a singular position, and is said to be one.
TEST(AnalysisFaults, ADegenerateFirstPositionIsRefusedAsWhatItIs) {
  struct Row {
    const char* name;
    Linkage linkage;
    Driver driver;
    const char* part;
  };
  const Row rows[] = {
      {"parallelogram under the coupler, in tenths",
       {{0, 0}, {0.1, 0.7}, {0.3, 0}, {0.4, 0.7}, {0.25, 0.7}},
       Driver::Coupler,
       "singular position of the coupler"},
      {"parallelogram under the coupler, in integers",
       {{0, 0}, {1, 2}, {4, 0}, {5, 2}, {3, 2}},
       Driver::Coupler,
       "singular position of the coupler"},
      {"kite folded with B1 a rounding from A0, under the rocker",
       {{5.092864456030185, -2.1457380049418218},
        {5.188143085445148, 4.516316298851633},
        {11.301063354422825, -4.56447982702877},
        {5.092864456030185, -2.1457380049418227},
        {5, 5}},
       Driver::Rocker,
       "singular position of the rocker"},
      {"coupler and rocker stretched in line, under the crank",
       {{0, 0}, {0, 1}, {4, 0}, {2, 0.5}, {1, 1}},
       Driver::Crank,
       "limit of the crank"},
  };
  for (const Row& r : rows) {
    const auto problem = assemblyProblem(r.linkage, r.driver);
    ASSERT_TRUE(problem) << r.name;
    EXPECT_NE(problem->find(r.part), std::string::npos) << r.name << ": " << *problem;
  }
}

// Whatever is accepted, the first row is the first position as typed, to 1e-12 of the size,
// close to a limit included.
TEST(AnalysisFaults, TheFirstRowIsTheTypedFirstPosition) {
  std::vector<std::pair<Linkage, Driver>> accepted;
  for (double away : {1e-3, 1e-7, 1e-10}) {
    // Coupler and rocker all but stretched in line under the crank: B1 moved off the line
    // A1 B0 by `away` of the size.
    accepted.push_back({{{0, 0}, {0, 1}, {4, 0}, {2, 0.5 + away * 4}, {1, 3}}, Driver::Crank});
    // Crank and rocker all but parallel under the coupler.
    accepted.push_back({{{0, 0}, {1, 0}, {4, 1}, {3, 1 + away * 4}, {2, 2}}, Driver::Coupler});
  }
  accepted.push_back(
      {{{0.5, -0.25}, {1.2, 0.6}, {4.5, -0.25}, {3.9, 2.4}, {2, 2}}, Driver::Rocker});
  for (const auto& [k, d] : accepted) {
    ASSERT_FALSE(assemblyProblem(k, d)) << driverName(d) << " " << k.b1.y;
    const std::vector<Position> rows = run(k, motion(d, 1, 0.5));
    ASSERT_FALSE(rows.empty());
    const double size = largestLink(k);
    EXPECT_LE(distance(rows[0].a, k.a1), 1e-12 * size) << driverName(d) << " " << k.b1.y;
    EXPECT_LE(distance(rows[0].b, k.b1), 1e-12 * size) << driverName(d) << " " << k.b1.y;
    EXPECT_LE(distance(rows[0].p, k.p1), 1e-12 * size) << driverName(d) << " " << k.b1.y;
    for (double rate : {rows[0].crankVelocity, rows[0].couplerVelocity, rows[0].rockerVelocity}) {
      EXPECT_TRUE(std::isfinite(rate));
    }
  }
}

// A parallelogram driven by its crank stays a parallelogram through its two singular positions:
// the rocker turns with the crank, the coupler keeps its direction, and the rows at the
// singular positions carry no rates.
TEST(AnalysisFaults, AParallelogramStaysAParallelogramThroughItsChangePoints) {
  const Linkage k{{0, 0}, {0, 1}, {4, 0}, {4, 1}, {2, 2}};
  Motion m = motion(Driver::Crank, 360, 45);
  const Facts f = linkageFacts(k, m);
  ASSERT_EQ(f.singulars.size(), 2u);
  EXPECT_NEAR(f.singulars[0].driverAngle, 90, 1e-9);
  EXPECT_NEAR(f.singulars[1].driverAngle, 270, 1e-9);
  EXPECT_EQ(f.heldForm, "parallelogram");
  Summary s;
  const std::vector<Position> rows = run(k, m, &s);
  ASSERT_EQ(rows.size(), 9u);
  for (const Position& p : rows) {
    EXPECT_EQ(p.branch, 1) << p.step;
    EXPECT_NEAR(distance(minus(p.b, p.a), minus(k.b1, k.a1)), 0, 1e-12);  // the coupler translates
    EXPECT_LE(distance(minus(p.b, k.b0), minus(p.a, k.a0)), 1e-12);       // rocker along crank
    const bool singular = p.step == 2 || p.step == 6;
    EXPECT_EQ(p.ratesKnown, !singular) << p.step;
    if (singular) {
      EXPECT_TRUE(std::isnan(p.rockerVelocity) && std::isnan(p.couplerVelocity) &&
                  std::isnan(p.pAccelerationMagnitude))
          << p.step;
    } else {
      EXPECT_NEAR(p.rockerVelocity, 1, 1e-12) << p.step;
      EXPECT_NEAR(p.couplerVelocity, 0, 1e-12) << p.step;
    }
  }
  EXPECT_EQ(s.singularSteps, (std::vector<std::int64_t>{2, 6}));

  // The other form, asked for: an antiparallelogram after the first singular position.
  m.otherFormAtSingular = true;
  const std::vector<Position> other = run(k, m);
  EXPECT_EQ(linkageFacts(k, m).heldForm, "the other form at each singular position");
  EXPECT_EQ(other[1].branch, 1);
  EXPECT_EQ(other[3].branch, -1);
  EXPECT_GT(distance(minus(other[3].b, other[3].a), minus(k.b1, k.a1)), 0.1);
  EXPECT_EQ(other[8].branch, 1);  // and back at the second
}

// Through the singular position of other change-point linkages the rates go on smoothly (the
// form whose rates continue the previous ones), and the linkage's links keep their lengths.
TEST(AnalysisFaults, RatesContinueThroughASingularPosition) {
  struct Row {
    const char* name;
    LinkLengths lengths;  // ground, crank, coupler, rocker
    double crankAngle;
  };
  const Row rows[] = {
      {"change point, crank-rocker", {3, 1, 3.5, 1.5}, 70},
      {"change point, double-crank", {1, 3, 3.5, 1.5}, 100},
      {"kite", {2, 2, 4, 4}, 60},
  };
  for (const Row& r : rows) {
    LengthsInput in;
    in.lengths = r.lengths;
    in.crankAngle = r.crankAngle;
    const LinkageFromLengths made = linkageFromLengths(in);
    ASSERT_TRUE(made.linkage) << r.name << ": " << made.problem;
    const Linkage& k = *made.linkage;
    for (Driver d : {Driver::Crank, Driver::Coupler, Driver::Rocker}) {
      if (assemblyProblem(k, d)) continue;
      Motion m = motion(d, 720, 0.25);
      const Facts f = linkageFacts(k, m);
      if (f.singulars.empty()) continue;
      const std::vector<Position> rows = run(k, m);
      for (const Singular& g : f.singulars) {
        // The rows on either side of the singular position, half a degree away.
        for (double at : {g.driverAngle, g.driverAngle + (f.driverTurnsFully ? 360 : 0)}) {
          const Position* before = nullptr;
          const Position* after = nullptr;
          for (const Position& p : rows) {
            if (std::fabs(p.driverAngle - (at - 0.5)) < 0.13 && p.branch == 1) before = &p;
            if (std::fabs(p.driverAngle - (at + 0.5)) < 0.13 && p.branch == 1 && !after) after = &p;
          }
          if (!before || !after || !before->ratesKnown || !after->ratesKnown) continue;
          const double follower =
              d == Driver::Rocker ? before->crankVelocity : before->rockerVelocity;
          const double next = d == Driver::Rocker ? after->crankVelocity : after->rockerVelocity;
          EXPECT_NEAR(next, follower, 0.05 * (1 + std::fabs(follower)))
              << r.name << " driven by the " << driverName(d) << " at " << at;
          EXPECT_LT(distance(after->b, before->b), 0.1 * f.lengths.rocker) << r.name;
        }
      }
    }
  }
}

// The crank-rocker, turned coarsely through one and a half turns: the transmission
// angle's extremes are where the crank points at B0 and away from it, by the law of cosines,
// wherever the coarse samples fall.
TEST(AnalysisFaults, TransmissionExtremesAreRefinedAtEverySampledExtreme) {
  const Linkage k{{-0.4834722661276807, -0.1358391275483566},
                  {-1.9409112765937273, 9.86462685753439},
                  {-0.4978336914257824, -6.300657076885838},
                  {9.865570067799077, 5.8950526759850135},
                  {1, 1}};
  const Motion m = motion(Driver::Crank, 547.8516904909651, 27.824424766146137);
  const Facts f = linkageFacts(k, m);
  const double g = f.lengths.ground, a = f.lengths.crank, c = f.lengths.coupler,
               b = f.lengths.rocker;
  auto mu = [&](double diagonal) {
    return std::acos((b * b + c * c - diagonal * diagonal) / (2 * b * c)) / kRadian;
  };
  Summary s;
  run(k, m, &s);
  EXPECT_NEAR(s.smallestTransmission.angle, mu(g - a), 1e-9);
  EXPECT_NEAR(s.largestTransmission.angle, mu(g + a), 1e-9);
  EXPECT_NEAR(s.smallestTransmission.travel, 171.57, 0.01);
  EXPECT_NEAR(s.largestTransmission.travel, 351.57, 0.01);
  EXPECT_NEAR(s.circuitSmallestTransmission.angle, mu(g - a), 1e-9);
  EXPECT_NEAR(s.circuitLargestTransmission.angle, mu(g + a), 1e-9);
}

// Over random linkages of every kind, driven by each link round their whole circuit in coarse
// steps, the refined extremes are never worse than a motion sampled a hundred times finer.
TEST(AnalysisFaults, RefinedExtremesBeatDenseSamplingOnRandomLinkages) {
  std::uint64_t state = 20261225;
  auto uniform = [&](double lo, double hi) {  // a small generator of its own, for every platform
    state = state * 6364136223846793005u + 1442695040888963407u;
    return lo + (hi - lo) * static_cast<double>(state >> 11) * 0x1p-53;
  };
  int compared = 0;
  for (int n = 0; n < 60; ++n) {
    LengthsInput in;
    in.lengths = {uniform(1, 5), uniform(1, 5), uniform(1, 5), uniform(1, 5)};
    in.crankAngle = uniform(0, 360);
    const LinkageFromLengths made = linkageFromLengths(in);
    if (!made.linkage) continue;
    for (Driver d : {Driver::Crank, Driver::Coupler, Driver::Rocker}) {
      if (assemblyProblem(*made.linkage, d)) continue;
      Motion m = motion(d, 0, uniform(15, 30));
      m.throughLimits = true;
      m.wholeCircuit = true;
      Summary s;
      run(*made.linkage, m, &s);
      Motion fine = m;
      fine.stepDegrees = m.stepDegrees / 100;
      double low = 180, high = 0;
      for (const Position& p : run(*made.linkage, fine)) {
        low = std::min(low, p.transmissionAngle);
        high = std::max(high, p.transmissionAngle);
      }
      EXPECT_LE(s.smallestTransmission.angle, low + 1e-9) << n << " " << driverName(d);
      EXPECT_GE(s.largestTransmission.angle, high - 1e-9) << n << " " << driverName(d);
      ++compared;
    }
  }
  EXPECT_GT(compared, 60);
}

// Where the transmission angle passes 180 or 0 (coupler and rocker in line without the driver
// stopping), the extreme is that 180 or 0, not the nearest coarse sample.
TEST(AnalysisFaults, TransmissionExtremesAtAKinkAreFound) {
  LengthsInput in;
  in.lengths = {3, 3.5, 1.2, 3};  // a double-rocker whose coupler turns fully
  in.crankAngle = 80;
  const Linkage k = *linkageFromLengths(in).linkage;
  for (Driver d : {Driver::Rocker, Driver::Coupler}) {
    Motion m = motion(d, 0, 10);
    m.throughLimits = true;
    m.wholeCircuit = true;
    Summary s;
    double sampledLow = 180, sampledHigh = 0;
    for (const Position& p : run(k, m, &s)) {
      sampledLow = std::min(sampledLow, p.transmissionAngle);
      sampledHigh = std::max(sampledHigh, p.transmissionAngle);
    }
    ASSERT_GT(sampledLow, 0.1) << driverName(d);  // the samples miss both kinks
    ASSERT_LT(sampledHigh, 179.9) << driverName(d);
    EXPECT_LT(s.smallestTransmission.angle, 1e-9) << driverName(d);
    EXPECT_GT(s.largestTransmission.angle, 180 - 1e-9) << driverName(d);
    // Found where it is: the position there has it.
    const Position there = positionAtTravel(k, linkageFacts(k, m), m, s.largestTransmission.travel);
    EXPECT_NEAR(there.transmissionAngle, s.largestTransmission.angle, 1e-9) << driverName(d);
  }
}

// The driver's speed and acceleration are along the motion: a clockwise step gives the driver
// an angular velocity of -speed and an acceleration of -acceleration.
TEST(AnalysisFaults, SpeedAndAccelerationAreAlongTheMotion) {
  const Linkage k{{0, 0}, {1, 0}, {4, 0}, {3.6666666666666667, 2.9814239699997196}, {2, 2}};
  for (Driver d : {Driver::Crank, Driver::Coupler, Driver::Rocker}) {
    for (double step : {5.0, -5.0}) {
      Motion m = motion(d, 20, step);
      m.speed = 2.5;
      m.acceleration = 0.75;
      for (const Position& p : run(k, m)) {
        const double w = d == Driver::Crank     ? p.crankVelocity
                         : d == Driver::Coupler ? p.couplerVelocity
                                                : p.rockerVelocity;
        const double e = d == Driver::Crank     ? p.crankAcceleration
                         : d == Driver::Coupler ? p.couplerAcceleration
                                                : p.rockerAcceleration;
        EXPECT_EQ(w, step > 0 ? 2.5 : -2.5) << driverName(d);
        EXPECT_EQ(e, step > 0 ? 0.75 : -0.75) << driverName(d);
        EXPECT_EQ(p.driverAngle, step > 0 ? p.travel : -p.travel) << driverName(d);
      }
    }
  }
}

}  // namespace
}  // namespace torvek::analysis
