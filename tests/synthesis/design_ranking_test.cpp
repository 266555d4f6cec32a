// The designs as they are offered: defects named by where each target lies (circuit, branch,
// order), ties in error and transmission angle going to the smaller link ratio, one linkage
// found twice kept once, a path's trivial designs left out, and cognates that draw the same
// coupler curve.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "synthesis/synthesis.h"

namespace torvek::synthesis {
namespace {

// A crank-rocker: ground 4, crank 1, coupler 3.5, rocker 3.
Linkage crankRocker() {
  analysis::LengthsInput in;
  in.lengths = {4, 1, 3.5, 3};
  in.crankAngle = 30;
  return *analysis::linkageFromLengths(in).linkage;
}

Point mirrored(Point p, Point on, Point through) {
  const double dx = through.x - on.x, dy = through.y - on.y;
  const double t = ((p.x - on.x) * dx + (p.y - on.y) * dy) / (dx * dx + dy * dy);
  const Point foot{on.x + t * dx, on.y + t * dy};
  return {2 * foot.x - p.x, 2 * foot.y - p.y};
}

// The pivots' places at these travels of the driver from the first position.
std::vector<PivotPlaces> placesAt(const Linkage& k, analysis::Driver driver,
                                  const std::vector<double>& travels) {
  const analysis::Facts facts = analysis::linkageFacts(k, driver);
  analysis::Motion motion;
  motion.driver = driver;
  motion.stepDegrees = 1;
  motion.rangeDegrees = 360;
  std::vector<PivotPlaces> out;
  for (const double t : travels) {
    const analysis::Position p = analysis::positionAtTravel(k, facts, motion, t);
    out.push_back({p.a, p.b});
  }
  return out;
}

std::string defectOf(const Linkage& k, analysis::Driver driver,
                     const std::vector<PivotPlaces>& places) {
  CheckRequest request;
  request.linkage = k;
  request.driver = driver;
  request.places = places;
  request.error = [](const analysis::Position&, std::size_t) { return 0.0; };
  return checkCandidate(request).defect;
}

// Each defect is named by its cause, whatever else the targets do: a target on the other
// circuit out of order too is a circuit defect, a target across a rocking driver's limit on the
// same circuit a branch defect, targets on one branch met out of order an order defect.
TEST(DesignLabels, EachDefectIsNamedByWhereTheTargetsLie) {
  const Linkage k = crankRocker();
  using analysis::Driver;
  const analysis::Facts rocking = analysis::linkageFacts(k, Driver::Rocker);
  ASSERT_FALSE(rocking.driverTurnsFully);
  const double swing = rocking.forwardLimit->driverAngle;
  ASSERT_GT(swing, 0);

  // Crank driven, the third target on the other circuit and before the second.
  std::vector<PivotPlaces> otherCircuit = placesAt(k, Driver::Crank, {0, 120, 60, 180});
  otherCircuit[2].b = mirrored(otherCircuit[2].b, otherCircuit[2].a, k.b0);
  // Rocker driven, the second target the other assembly of the rocker's dyad: the crank beyond
  // the rocker's limit, on the same circuit.
  std::vector<PivotPlaces> otherBranch = placesAt(k, Driver::Rocker, {0, swing / 2, swing * 0.8});
  otherBranch[1].a = mirrored(otherBranch[1].a, otherBranch[1].b, k.a0);
  struct Case {
    const char* name;
    Driver driver;
    std::vector<PivotPlaces> places;
    std::string defect;
  };
  const Case cases[] = {
      {"in order", Driver::Crank, placesAt(k, Driver::Crank, {0, 60, 120, 180}), ""},
      {"the other circuit", Driver::Crank, otherCircuit,
       "circuit defect (target 3 is on the other circuit)"},
      {"the other branch", Driver::Rocker, otherBranch,
       "branch defect (target 2 is on the other branch)"},
      {"a crank out of order", Driver::Crank, placesAt(k, Driver::Crank, {0, 120, 60, 180}),
       "order defect (the driver does not meet the targets in order turning one way)"},
      {"a rocker out of order", Driver::Rocker,
       placesAt(k, Driver::Rocker, {0, swing * 0.6, swing * 0.3}),
       "order defect (the driver does not meet the targets in order turning one way)"},
      {"a rocker in order", Driver::Rocker,
       placesAt(k, Driver::Rocker, {0, swing * 0.3, swing * 0.6}), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(defectOf(k, c.driver, c.places), c.defect) << c.name;
}

Candidate candidate(const Linkage& k, double error, double transmission, std::string origin) {
  Candidate c;
  c.linkage = k;
  c.error = error;
  c.smallestTransmission = transmission;
  c.wholeTurnTransmission = transmission;
  c.driverTurnsFully = true;
  c.origin = std::move(origin);
  return c;
}

Linkage scaledRocker(const Linkage& k, double factor) {
  Linkage s = k;
  s.b1 = {k.b0.x + (k.b1.x - k.b0.x) * factor, k.b0.y + (k.b1.y - k.b0.y) * factor};
  return s;
}

// Defect-free first; then the error, ties within 1e-9 of the size; then the transmission angle;
// then the smaller link ratio. One linkage twice (its sides named either way, a hair apart) is
// kept once, the better.
TEST(DesignRanking, TiesGoToTheSmallerRatioAndOneLinkageIsKeptOnce) {
  const Linkage k = crankRocker();  // ratio 4
  const Linkage wider = scaledRocker(k, 1.5);
  ASSERT_GT(linkRatio(wider), linkRatio(k));
  Linkage swapped = k;
  std::swap(swapped.a0, swapped.b0);
  std::swap(swapped.a1, swapped.b1);
  swapped.a0.x += 1e-8;
  std::vector<Candidate> designs = {
      candidate(wider, 1e-3 + 1e-10, 40, "wider"), candidate(k, 1e-3, 40, "smaller ratio"),
      candidate(swapped, 2e-3, 40, "the same, sides swapped"), candidate(k, 1e-4, 10, "defective"),
      candidate(wider, 1e-2, 41, "worse error")};
  designs[3].defect = "order defect";
  designs[3].linkage = scaledRocker(k, 0.7);
  rankDesigns(designs, 4, Constraints{}, Task::Motion);
  std::vector<std::string> order;
  for (const Candidate& c : designs) order.push_back(c.origin);
  EXPECT_EQ(order, (std::vector<std::string>{"smaller ratio", "wider", "defective"}));
}

TEST(DesignRanking, ConstraintsMarkTheDesignsOutsideThemAndRankThemAfter) {
  const Linkage k = crankRocker();
  Constraints ratio;
  ratio.maxRatio = 4.5;
  std::vector<Candidate> designs = {candidate(scaledRocker(k, 1.5), 0, 40, "wider"),
                                    candidate(k, 1e-3, 40, "within")};
  rankDesigns(designs, 4, ratio, Task::Motion);
  ASSERT_EQ(designs.size(), 2u);
  EXPECT_EQ(designs[0].origin, "within");
  EXPECT_EQ(designs[0].defect, "");
  EXPECT_EQ(designs[1].defect, "outside the constraints (link ratio 4.5 above 4.5)");
}

// A path design with its coupler point on a moving pivot draws a circle: not offered. A motion
// design may have its pose point there.
TEST(DesignRanking, APathsTrivialDesignsAreLeftOut) {
  Linkage onPin = crankRocker();
  onPin.p1 = onPin.a1;
  for (const Task task : {Task::Path, Task::Motion}) {
    std::vector<Candidate> designs = {candidate(onPin, 0, 40, "on the crank pin")};
    rankDesigns(designs, 4, Constraints{}, task);
    EXPECT_EQ(designs.size(), task == Task::Path ? 0u : 1u);
  }
}

double lengthOf(Point p, Point q) {
  return std::hypot(q.x - p.x, q.y - p.y);
}

// A cognate is a linkage whose coupler point stays on the given one's: made again from the
// given linkage at other positions it has the same pivots, links and coupler triangle, and a
// path design found as another's cognate is named so.
TEST(DesignRanking, CognatesDrawTheSameCurveAndAreNamed) {
  Linkage k = crankRocker();
  k.p1 = {k.a1.x + 0.4, k.a1.y + 1.3};
  const std::vector<Linkage> first = cognatesOf(k);
  ASSERT_EQ(first.size(), 2u);
  const analysis::Facts facts = analysis::linkageFacts(k, analysis::Driver::Crank);
  analysis::Motion motion;
  motion.driver = analysis::Driver::Crank;
  for (const double travel : {50.0, 170.0, 290.0}) {
    const analysis::Position p = analysis::positionAtTravel(k, facts, motion, travel);
    Linkage moved = k;
    moved.a1 = p.a;
    moved.b1 = p.b;
    moved.p1 = p.p;
    const std::vector<Linkage> later = cognatesOf(moved);
    for (std::size_t i = 0; i < 2; ++i) {
      const Linkage& x = first[i];
      const Linkage& y = later[i];
      EXPECT_NEAR(lengthOf(x.a0, y.a0) + lengthOf(x.b0, y.b0), 0, 1e-12) << travel;
      EXPECT_NEAR(lengthOf(x.a0, x.a1), lengthOf(y.a0, y.a1), 1e-12) << travel;
      EXPECT_NEAR(lengthOf(x.a1, x.b1), lengthOf(y.a1, y.b1), 1e-12) << travel;
      EXPECT_NEAR(lengthOf(x.b0, x.b1), lengthOf(y.b0, y.b1), 1e-12) << travel;
      EXPECT_NEAR(lengthOf(x.a1, x.p1), lengthOf(y.a1, y.p1), 1e-12) << travel;
      EXPECT_NEAR(lengthOf(x.b1, x.p1), lengthOf(y.b1, y.p1), 1e-12) << travel;
    }
  }
  std::vector<Candidate> designs = {candidate(k, 0, 40, "search"),
                                    candidate(first[1], 1e-12, 30, "search")};
  rankDesigns(designs, 4, Constraints{}, Task::Path);
  ASSERT_EQ(designs.size(), 2u);
  EXPECT_EQ(designs[0].origin, "search");
  EXPECT_EQ(designs[1].origin, "search; a cognate of a design above (the same coupler curve)");
}

}  // namespace
}  // namespace torvek::synthesis
