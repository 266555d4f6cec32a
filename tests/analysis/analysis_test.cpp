// The analysis core: link lengths kept, rates against finite differences, the limits where the
// two assemblies meet, the Grashof types, the transmission angle, and whole circuits.
#include "analysis/analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace torvek::analysis {
namespace {

constexpr double kRadian = 3.14159265358979323846 / 180;

double distance(Point p, Point q) {
  return std::hypot(p.x - q.x, p.y - q.y);
}

// B1 placed at `coupler` from A1 and `rocker` from B0, to the left of A1 -> B0.
Linkage fromLengths(double ground, double crank, double coupler, double rocker, double crankDegrees,
                    Point p1Offset) {
  Linkage k;
  k.a0 = {0.5, -0.25};
  k.b0 = {k.a0.x + ground, k.a0.y};
  k.a1 = {k.a0.x + crank * std::cos(crankDegrees * kRadian),
          k.a0.y + crank * std::sin(crankDegrees * kRadian)};
  const double dx = k.b0.x - k.a1.x, dy = k.b0.y - k.a1.y, d = std::hypot(dx, dy);
  const double along = (d * d + coupler * coupler - rocker * rocker) / (2 * d);
  const double across = std::sqrt(coupler * coupler - along * along);
  k.b1 = {k.a1.x + (along * dx - across * dy) / d, k.a1.y + (along * dy + across * dx) / d};
  k.p1 = {k.a1.x + p1Offset.x, k.a1.y + p1Offset.y};
  return k;
}

struct Case {
  const char* name;
  Linkage linkage;
  Driver driver;
};

// Linkages of every kind with each driver; all assemble in their first position.
std::vector<Case> cases() {
  const Linkage crankRocker = fromLengths(4, 1, 4, 3, 30, {1.5, 1});
  const Linkage doubleCrank = fromLengths(1, 3, 3.5, 3.2, 70, {1, 2});
  const Linkage doubleRocker = fromLengths(3, 4, 1.2, 3.5, 80, {0.3, 1.5});
  const Linkage tripleRocker = fromLengths(3, 2, 4, 2.5, 60, {1, 1});
  const Linkage nearChangePoint = fromLengths(4, 2, 4, 2.0001, 40, {2, 1});
  std::vector<Case> all;
  for (Driver d : {Driver::Crank, Driver::Coupler, Driver::Rocker}) {
    const std::string suffix = std::string("/") + driverName(d);
    all.push_back({"crank-rocker", crankRocker, d});
    all.push_back({"double-crank", doubleCrank, d});
    all.push_back({"double-rocker", doubleRocker, d});
    all.push_back({"triple-rocker", tripleRocker, d});
    all.push_back({"near change point", nearChangePoint, d});
  }
  return all;
}

std::string label(const Case& c) {
  return std::string(c.name) + " driven by the " + driverName(c.driver);
}

Motion circuit(Driver d, double step) {
  Motion m;
  m.driver = d;
  m.stepDegrees = step;
  m.throughLimits = true;
  m.wholeCircuit = true;
  m.speed = 1.7;
  m.acceleration = -0.6;
  return m;
}

std::vector<Position> run(const Linkage& k, const Facts& f, const Motion& m,
                          Summary* summary = nullptr) {
  std::vector<Position> rows;
  const Summary s = analyseMotion(k, f, m, [&](const Position& p) { rows.push_back(p); });
  if (summary) *summary = s;
  return rows;
}

TEST(AnalysisCore, EveryLinkKeepsItsLengthAtEveryPosition) {
  for (const Case& c : cases()) {
    ASSERT_FALSE(assemblyProblem(c.linkage, c.driver)) << label(c);
    const Facts f = linkageFacts(c.linkage, c.driver);
    const Linkage& k = c.linkage;
    const double lengths[5] = {f.lengths.crank, f.lengths.coupler, f.lengths.rocker,
                               distance(k.p1, k.a1), distance(k.p1, k.b1)};
    for (double step : {0.7, -3.0}) {
      for (const Position& p : run(k, f, circuit(c.driver, step))) {
        const double now[5] = {distance(p.a, k.a0), distance(p.b, p.a), distance(p.b, k.b0),
                               distance(p.p, p.a), distance(p.p, p.b)};
        for (int n = 0; n < 5; ++n) {
          ASSERT_LT(std::fabs(now[n] - lengths[n]), 1e-12 * lengths[n])
              << label(c) << ", link " << n << " at step " << p.step;
        }
      }
    }
  }
}

// Angle differences through the +-180 seam.
double angleDifference(double later, double earlier) {
  double d = later - earlier;
  while (d > 180) d -= 360;
  while (d < -180) d += 360;
  return d;
}

// Five-point central differences in the travel (h = 0.01 degree) against the rates: with the
// driver's travel going at speed W and accelerating at E, dX/dt = W X' and
// d2X/dt2 = E X' + W^2 X''. The stencils' truncation is of order h^4 and their rounding about
// 1e-16 / h and 1e-16 / h^2 of the coordinates; next to the limits the high derivatives grow,
// so velocities must agree to 1e-7 and
// accelerations to 1e-5, relative to 1 + |rate|.
TEST(AnalysisCore, RatesAgreeWithCentralDifferencesOfThePositions) {
  const double h = 1e-2;
  const double hr = h * kRadian;
  for (const Case& c : cases()) {
    const Facts f = linkageFacts(c.linkage, c.driver);
    const Motion m = circuit(c.driver, 7);
    int checked = 0;
    for (const Position& p : run(c.linkage, f, m)) {
      if (p.travel < 3 * h) continue;
      // Next to a limit the rates grow without bound and the differences mean nothing.
      if (std::fabs(p.crankVelocity) + std::fabs(p.couplerVelocity) + std::fabs(p.rockerVelocity) >
          30) {
        continue;
      }
      Position around[5];
      bool oneBranch = true;
      for (int n = 0; n < 5; ++n) {
        around[n] = positionAtTravel(c.linkage, f, m, p.travel + (n - 2) * h);
        oneBranch = oneBranch && around[n].branch == p.branch;
      }
      if (!oneBranch) continue;  // a limit inside the stencil
      struct Quantity {
        const char* name;
        double (*value)(const Position&);
        double velocity, acceleration;
        bool angle;
      };
      const Quantity quantities[] = {
          {"crank", [](const Position& q) { return q.crankAngle; }, p.crankVelocity,
           p.crankAcceleration, true},
          {"coupler", [](const Position& q) { return q.couplerAngle; }, p.couplerVelocity,
           p.couplerAcceleration, true},
          {"rocker", [](const Position& q) { return q.rockerAngle; }, p.rockerVelocity,
           p.rockerAcceleration, true},
          {"PX", [](const Position& q) { return q.p.x; }, p.pVelocity.x, p.pAcceleration.x, false},
          {"PY", [](const Position& q) { return q.p.y; }, p.pVelocity.y, p.pAcceleration.y, false},
      };
      for (const Quantity& q : quantities) {
        double d[5];  // each against the middle one, angles through the +-180 seam
        for (int n = 0; n < 5; ++n) {
          d[n] = q.angle ? angleDifference(q.value(around[n]), q.value(p)) * kRadian
                         : q.value(around[n]) - q.value(p);
        }
        const double first = (-d[4] + 8 * d[3] - 8 * d[1] + d[0]) / (12 * hr);
        const double second = (-d[4] + 16 * d[3] + 16 * d[1] - d[0]) / (12 * hr * hr);
        const double velocity = m.speed * first;
        const double acceleration = m.acceleration * first + m.speed * m.speed * second;
        EXPECT_NEAR(q.velocity, velocity, 1e-7 * (1 + std::fabs(velocity)))
            << label(c) << ", " << q.name << " at travel " << p.travel;
        EXPECT_NEAR(q.acceleration, acceleration, 1e-5 * (1 + std::fabs(acceleration)))
            << label(c) << ", " << q.name << " at travel " << p.travel;
      }
      EXPECT_NEAR(p.pSpeed, std::hypot(p.pVelocity.x, p.pVelocity.y), 1e-12 * (1 + p.pSpeed));
      ++checked;
    }
    EXPECT_GT(checked, 5) << label(c);
  }
}

TEST(AnalysisCore, AtEachLimitTheTwoAssembliesMeet) {
  int limits = 0;
  for (const Case& c : cases()) {
    const Facts f = linkageFacts(c.linkage, c.driver);
    if (f.driverTurnsFully) {
      // A driver that turns fully assembles all the way round.
      for (double angle = 0; angle < 360; angle += 0.25) {
        ASSERT_GT(assemblyDiscriminant(c.linkage, c.driver, angle), 0) << label(c) << angle;
      }
      continue;
    }
    for (const Limit* l : {&*f.forwardLimit, &*f.backwardLimit}) {
      ++limits;
      const double at = assemblyDiscriminant(c.linkage, c.driver, l->driverAngle);
      EXPECT_LT(std::fabs(at), 1e-13) << label(c) << " at " << l->driverAngle;
      // Inside the limit the dyad closes, beyond it not.
      const double inward = l == &*f.forwardLimit ? -1 : 1;
      EXPECT_GT(assemblyDiscriminant(c.linkage, c.driver, l->driverAngle + inward * 1e-6), 0)
          << label(c);
      EXPECT_LT(assemblyDiscriminant(c.linkage, c.driver, l->driverAngle - inward * 1e-6), 0)
          << label(c);
      // The linkage at the limit is a real one.
      const Linkage& k = c.linkage;
      EXPECT_NEAR(distance(l->a, k.a0), f.lengths.crank, 1e-9);
      EXPECT_NEAR(distance(l->b, l->a), f.lengths.coupler, 1e-9);
      EXPECT_NEAR(distance(l->b, k.b0), f.lengths.rocker, 1e-9);
    }
    EXPECT_NEAR(f.circuitDegrees, 2 * (f.forwardLimit->driverAngle - f.backwardLimit->driverAngle),
                1e-9);
  }
  EXPECT_GE(limits, 12);
}

TEST(AnalysisCore, WithoutThroughLimitsTheMotionStopsBeforeTheExactLimit) {
  for (const Case& c : cases()) {
    const Facts f = linkageFacts(c.linkage, c.driver);
    for (double step : {2.5, -2.5}) {
      Motion m;
      m.driver = c.driver;
      m.stepDegrees = step;
      Summary s;
      const std::vector<Position> rows = run(c.linkage, f, m, &s);
      const std::optional<Limit>& ahead = step > 0 ? f.forwardLimit : f.backwardLimit;
      if (!ahead) {
        EXPECT_FALSE(s.stop) << label(c);
        EXPECT_EQ(rows.size(), 145u) << label(c);
        continue;
      }
      ASSERT_TRUE(s.stop) << label(c);
      EXPECT_EQ(s.stop->limitAngle, ahead->driverAngle);
      EXPECT_EQ(s.stop->step, static_cast<std::int64_t>(rows.size()));
      EXPECT_GE(std::fabs(s.stop->stepAngle), std::fabs(ahead->driverAngle));
      EXPECT_LT(std::fabs(rows.back().driverAngle), std::fabs(ahead->driverAngle)) << label(c);
      for (const Position& p : rows) EXPECT_EQ(p.branch, 1);
    }
  }
}

TEST(AnalysisCore, ACircuitThroughTheLimitsEndsWhereItStarted) {
  int oscillating = 0;
  for (const Case& c : cases()) {
    const Facts f = linkageFacts(c.linkage, c.driver);
    for (double step : {3.0, -1.0}) {
      Summary s;
      const std::vector<Position> rows = run(c.linkage, f, circuit(c.driver, step), &s);
      ASSERT_GE(rows.size(), 3u);
      const Position& first = rows.front();
      const Position& last = rows.back();
      EXPECT_FALSE(s.stop);
      EXPECT_NEAR(last.travel, f.circuitDegrees, 1e-9);
      for (auto [x, y] : {std::pair{first.a, last.a}, {first.b, last.b}, {first.p, last.p}}) {
        EXPECT_LT(distance(x, y), 1e-9) << label(c) << " step " << step;
      }
      EXPECT_EQ(last.branch, 1);
      if (f.driverTurnsFully) continue;
      ++oscillating;
      // The driver stays within its limits and the other assembly is traced on the way back.
      int otherBranch = 0;
      for (const Position& p : rows) {
        EXPECT_LE(p.driverAngle, f.forwardLimit->driverAngle + 1e-9);
        EXPECT_GE(p.driverAngle, f.backwardLimit->driverAngle - 1e-9);
        otherBranch += p.branch == -1;
      }
      EXPECT_GT(otherBranch, 0) << label(c);
    }
  }
  EXPECT_GT(oscillating, 6);
}

// The assembly is held by its sign, not by nearness to the last step: coarse steps land on the
// same positions as fine ones, also next to a change point, where the two assemblies come close.
TEST(AnalysisCore, CoarseStepsKeepTheAssemblyOfFineOnes) {
  for (const Case& c : cases()) {
    const Facts f = linkageFacts(c.linkage, c.driver);
    for (bool through : {false, true}) {
      Motion fine = circuit(c.driver, 0.5), coarse = circuit(c.driver, 22.5);
      fine.throughLimits = coarse.throughLimits = through;
      fine.wholeCircuit = coarse.wholeCircuit = false;
      const std::vector<Position> fineRows = run(c.linkage, f, fine);
      for (const Position& p : run(c.linkage, f, coarse)) {
        const std::size_t at = static_cast<std::size_t>(p.step) * 45;
        ASSERT_LT(at, fineRows.size()) << label(c);
        EXPECT_LT(distance(p.a, fineRows[at].a), 1e-9) << label(c) << " step " << p.step;
        EXPECT_LT(distance(p.b, fineRows[at].b), 1e-9) << label(c) << " step " << p.step;
        EXPECT_EQ(p.branch, fineRows[at].branch) << label(c);
      }
    }
  }
}

TEST(AnalysisCore, TransmissionAngleByTheLawOfCosines) {
  for (const Case& c : cases()) {
    const Facts f = linkageFacts(c.linkage, c.driver);
    const double b = f.lengths.rocker, cl = f.lengths.coupler;
    double smallest = 180, largest = 0;
    Summary s;
    for (const Position& p : run(c.linkage, f, circuit(c.driver, 0.5), &s)) {
      const double diagonal = distance(p.a, c.linkage.b0);
      const double cosine = (b * b + cl * cl - diagonal * diagonal) / (2 * b * cl);
      EXPECT_NEAR(std::cos(p.transmissionAngle * kRadian), cosine, 1e-12) << label(c);
      smallest = std::min(smallest, p.transmissionAngle);
      largest = std::max(largest, p.transmissionAngle);
    }
    // The extremes are refined between the positions: never worse than the best position.
    EXPECT_LE(s.smallestTransmission.angle, smallest + 1e-12) << label(c);
    EXPECT_GE(s.largestTransmission.angle, largest - 1e-12) << label(c);
    const Position there =
        positionAtTravel(c.linkage, f, circuit(c.driver, 0.5), s.smallestTransmission.travel);
    // (At a limit, where the angle moves like a square root of the travel, to 1e-5 degree.)
    EXPECT_NEAR(there.transmissionAngle, s.smallestTransmission.angle, 1e-5);
  }
}

// A crank-rocker driven by its crank: the smallest transmission angle is where the crank points
// at B0 or away from it, by the law of cosines with the diagonal g - a or g + a.
TEST(AnalysisCore, TransmissionExtremesOfACrankRockerInClosedForm) {
  const Linkage k = fromLengths(4, 1, 4, 3, 30, {1, 1});
  const Facts f = linkageFacts(k, Driver::Crank);
  Motion m;
  m.driver = Driver::Crank;
  m.stepDegrees = 7;  // no step lands on the extremes
  Summary s;
  run(k, f, m, &s);
  const double near = std::acos((9 + 16 - 9.0) / 24) / kRadian;  // diagonal 3
  const double far = std::acos((9 + 16 - 25.0) / 24) / kRadian;  // diagonal 5
  EXPECT_NEAR(s.smallestTransmission.angle, near, 1e-9);
  EXPECT_NEAR(s.largestTransmission.angle, far, 1e-9);
  // The crank starts at 30 degrees: it points at B0 after 330 and away after 150.
  EXPECT_NEAR(s.smallestTransmission.driverAngle, 330, 1e-3);
  EXPECT_NEAR(s.largestTransmission.driverAngle, 150, 1e-3);
}

TEST(AnalysisCore, GrashofTypeOfEachKind) {
  struct Row {
    LinkLengths lengths;  // ground, crank, coupler, rocker
    GrashofCondition condition;
    const char* type;
    const char* barker;
    const char* detailPart;
  };
  using G = GrashofCondition;
  const Row rows[] = {
      {{1, 3, 3.5, 3.2}, G::Grashof, "double-crank", "I-1 GCCC", "both turn fully"},
      {{4, 1, 4, 3}, G::Grashof, "crank-rocker", "I-2 GCRR", "crank A0A1 is the shortest"},
      {{3, 4, 1.2, 3.5}, G::Grashof, "double-rocker", "I-3 GRCR", "coupler A1B1 is the shortest"},
      {{4, 3, 4, 1}, G::Grashof, "rocker-crank", "I-4 GRRC", "rocker B0B1 is the shortest"},
      {{5, 2, 3, 3.5}, G::NonGrashof, "triple-rocker", "II-1 RRR1", "the crank, is beside"},
      {{2.5, 5, 3, 3.5}, G::NonGrashof, "triple-rocker", "II-2 RRR2", "the ground, is the fixed"},
      {{3, 3.5, 5, 2.5}, G::NonGrashof, "triple-rocker", "II-3 RRR3", "the rocker, is beside"},
      {{3.5, 3, 2.5, 5}, G::NonGrashof, "triple-rocker", "II-4 RRR4", "the coupler, is opposite"},
      {{1, 3, 3.5, 1.5}, G::ChangePoint, "change point, double-crank", "III-1 SCCC", "ground"},
      {{3, 1, 3.5, 1.5}, G::ChangePoint, "change point, crank-rocker", "III-2 SCRR", "crank"},
      {{3, 3.5, 1, 1.5}, G::ChangePoint, "change point, double-rocker", "III-3 SRCR", "coupler"},
      {{3, 3.5, 1.5, 1}, G::ChangePoint, "change point, rocker-crank", "III-4 SRRC", "rocker"},
      {{4, 2, 4, 2}, G::ChangePoint, "change point, parallelogram", "III-5 S2X", "opposite"},
      {{2, 2, 4, 4}, G::ChangePoint, "change point, kite", "III-5 S2X", "adjacent"},
      {{3, 3, 3, 3}, G::ChangePoint, "change point, all four links equal", "III-6 S3X", "rhombus"},
  };
  for (const Row& r : rows) {
    const Classification c = classify(r.lengths);
    const std::string name = c.type + " " + c.barker;
    EXPECT_EQ(c.condition, r.condition) << name;
    EXPECT_EQ(c.type, r.type) << name;
    EXPECT_EQ(c.barker, r.barker) << name;
    EXPECT_NE(c.detail.find(r.detailPart), std::string::npos) << c.detail;
    EXPECT_NEAR(c.shortest + c.longest + c.others,
                r.lengths.ground + r.lengths.crank + r.lengths.coupler + r.lengths.rocker, 1e-12);
  }
}

// The motion of a Grashof crank-rocker: crank driver turns fully, rocker and coupler do not.
TEST(AnalysisCore, WhichDriverTurnsFullyFollowsTheType) {
  const Linkage crankRocker = fromLengths(4, 1, 4, 3, 30, {1, 1});
  EXPECT_TRUE(linkageFacts(crankRocker, Driver::Crank).driverTurnsFully);
  EXPECT_FALSE(linkageFacts(crankRocker, Driver::Rocker).driverTurnsFully);
  EXPECT_FALSE(linkageFacts(crankRocker, Driver::Coupler).driverTurnsFully);
  const Linkage doubleRocker = fromLengths(3, 4, 1.2, 3.5, 80, {0.3, 1.5});
  EXPECT_TRUE(linkageFacts(doubleRocker, Driver::Coupler).driverTurnsFully);
  EXPECT_FALSE(linkageFacts(doubleRocker, Driver::Crank).driverTurnsFully);
  const Linkage tripleRocker = fromLengths(3, 2, 4, 2.5, 60, {1, 1});
  for (Driver d : {Driver::Crank, Driver::Coupler, Driver::Rocker}) {
    EXPECT_FALSE(linkageFacts(tripleRocker, d).driverTurnsFully) << driverName(d);
  }
}

// The instant centre lies on both the crank line and the rocker line, and is absent for a
// parallelogram, whose crank and rocker stay parallel.
TEST(AnalysisCore, InstantCentreOnCrankAndRockerLines) {
  for (const Case& c : cases()) {
    const Facts f = linkageFacts(c.linkage, c.driver);
    for (const Position& p : run(c.linkage, f, circuit(c.driver, 11))) {
      if (!p.centreExists) continue;
      const Point ra = {p.a.x - c.linkage.a0.x, p.a.y - c.linkage.a0.y};
      const Point rb = {p.b.x - c.linkage.b0.x, p.b.y - c.linkage.b0.y};
      const Point ca = {p.centre.x - c.linkage.a0.x, p.centre.y - c.linkage.a0.y};
      const Point cb = {p.centre.x - c.linkage.b0.x, p.centre.y - c.linkage.b0.y};
      const double size = 1 + std::hypot(ca.x, ca.y);
      EXPECT_NEAR((ra.x * ca.y - ra.y * ca.x) / std::hypot(ra.x, ra.y), 0, 1e-9 * size);
      EXPECT_NEAR((rb.x * cb.y - rb.y * cb.x) / std::hypot(rb.x, rb.y), 0, 1e-9 * size);
    }
  }
  Linkage parallelogram{{0, 0}, {1, 2}, {4, 0}, {5, 2}, {3, 3}};
  const Facts f = linkageFacts(parallelogram, Driver::Crank);
  Motion m;
  m.driver = Driver::Crank;
  m.stepDegrees = 10;
  m.rangeDegrees = 100;
  for (const Position& p : run(parallelogram, f, m)) EXPECT_FALSE(p.centreExists) << p.step;
}

// The moving centrode rolls on the fixed one without slipping: over a motion both have the same
// arc length, and they touch at the first position's instant centre.
TEST(AnalysisCore, MovingCentrodeRollsOnTheFixedOne) {
  int rolled = 0;
  for (const Case& c : cases()) {
    const Facts f = linkageFacts(c.linkage, c.driver);
    Motion m = circuit(c.driver, 0.02);
    double fixedLength = 0, movingLength = 0;
    bool first = true, broken = false;
    Point lastFixed, lastMoving;
    for (const Position& p : run(c.linkage, f, m)) {
      // A centre far out or absent (crank and rocker parallel) breaks the curves: skipped.
      if (!p.centreExists || std::hypot(p.centre.x, p.centre.y) > 50) {
        broken = true;
        break;
      }
      const Point moving = seenFromCoupler(c.linkage, p, p.centre);
      if (first) {
        EXPECT_LT(distance(moving, p.centre), 1e-12) << label(c);
      } else {
        fixedLength += distance(p.centre, lastFixed);
        movingLength += distance(moving, lastMoving);
      }
      first = false;
      lastFixed = p.centre;
      lastMoving = moving;
    }
    if (broken) continue;
    EXPECT_NEAR(movingLength, fixedLength, 1e-4 * fixedLength) << label(c);
    EXPECT_GT(fixedLength, 0) << label(c);
    ++rolled;
  }
  EXPECT_GE(rolled, 3);
}

TEST(AnalysisCore, ProblemsOfTheFirstPosition) {
  struct Row {
    Linkage linkage;
    Driver driver;
    const char* part;
  };
  const Row rows[] = {
      {{{0, 0}, {0, 0}, {4, 0}, {1, 3}, {}}, Driver::Crank, "crank A0A1 has no length"},
      {{{0, 0}, {0, 3}, {0, 0}, {1, 3}, {}}, Driver::Coupler, "A0 and B0 are one point"},
      {{{0, 0}, {1, 3}, {4, 0}, {1, 3}, {}}, Driver::Rocker, "coupler A1B1 has no length"},
      // Crank and rocker parallel: a limit of the coupler, not of the crank.
      {{{0, 0}, {1, 0}, {4, 1}, {3, 1}, {}}, Driver::Coupler, "limit of the coupler"},
      // Coupler and rocker in line: a limit of the crank.
      {{{0, 0}, {0, 1}, {4, 0}, {2, 0.5}, {}}, Driver::Crank, "limit of the crank"},
  };
  for (const Row& r : rows) {
    const auto problem = assemblyProblem(r.linkage, r.driver);
    ASSERT_TRUE(problem) << r.part;
    EXPECT_NE(problem->find(r.part), std::string::npos) << *problem;
  }
  EXPECT_FALSE(assemblyProblem(rows[3].linkage, Driver::Crank));
}

TEST(AnalysisCore, PositionCountOfTheRange) {
  const Linkage k = fromLengths(4, 1, 4, 3, 30, {1, 1});
  const Facts f = linkageFacts(k, Driver::Crank);
  Motion m;
  m.driver = Driver::Crank;
  struct Row {
    double range, step;
    std::int64_t count;
  };
  for (const Row& r : {Row{360, 10, 37}, Row{100, 30, 4}, Row{-90, 10, 10}, Row{360, 0.01, 36001},
                       Row{0, 5, 1}, Row{1, 0.1, 11}}) {
    m.rangeDegrees = r.range;
    m.stepDegrees = r.step;
    EXPECT_EQ(positionCount(f, m), r.count) << r.range << " by " << r.step;
  }
  m.rangeDegrees = 360;
  m.stepDegrees = -1e-5;
  EXPECT_GT(positionCount(f, m), kMaxPositions);
  m.stepDegrees = 1e-300;
  EXPECT_GT(positionCount(f, m), kMaxPositions);
}

}  // namespace
}  // namespace torvek::analysis
