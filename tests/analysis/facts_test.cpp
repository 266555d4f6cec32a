// The answers a student looks for, against the textbook's closed forms: a crank-rocker's two
// rocker extremes, its swing and time ratio and the faster stroke for each direction of
// turning; a driver's range between its limits; the extremes of a follower that rocks; the
// transmission angle's extremes over the whole circuit and its worst deviation from 90.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/analysis.h"

namespace torvek::analysis {
namespace {

constexpr double kRadian = std::numbers::pi / 180;

double lawOfCosines(double near1, double near2, double opposite) {
  return std::acos((near1 * near1 + near2 * near2 - opposite * opposite) / (2 * near1 * near2)) /
         kRadian;
}

double turn(double degrees) {  // into (-180, 180]
  double a = std::fmod(degrees, 360);
  if (a > 180) a -= 360;
  if (a <= -180) a += 360;
  return a;
}

// Ground 100, crank 40, coupler 120, rocker 80, the crank at 10 degrees, open.
Linkage textbook() {
  LengthsInput in;
  in.lengths = {100, 40, 120, 80};
  in.crankAngle = 10;
  return *linkageFromLengths(in).linkage;
}

// In line, crank and coupler put B at a + c = 160 (stretched) or c - a = 80 (folded) from A0;
// the triangle A0 B0 B gives the crank's direction at A0 and the rocker's at B0.
TEST(AnalysisFacts, ACrankRockersTogglesSwingAndTimeRatio) {
  const Linkage k = textbook();
  Motion m;
  m.driver = Driver::Crank;
  m.stepDegrees = 1;
  const Facts f = linkageFacts(k, m);
  ASSERT_TRUE(f.crankRocker);
  const CrankRockerFacts& c = *f.crankRocker;
  const double crankStretched = lawOfCosines(100, 160, 80);  // B above the ground
  const double crankFolded = 180 + lawOfCosines(100, 80, 80);
  const double rockerStretched = 180 - lawOfCosines(100, 80, 160);
  const double rockerFolded = 180 - lawOfCosines(100, 80, 80);
  // Counter-clockwise from 10 degrees: the stretched toggle first, then the folded one.
  EXPECT_TRUE(c.toggles[0].stretched);
  EXPECT_FALSE(c.toggles[1].stretched);
  EXPECT_NEAR(c.toggles[0].crankAngle, crankStretched, 1e-9);
  EXPECT_NEAR(c.toggles[1].crankAngle, turn(crankFolded), 1e-9);
  EXPECT_NEAR(c.toggles[0].crankTravel, crankStretched - 10, 1e-9);
  EXPECT_NEAR(c.toggles[1].crankTravel, crankFolded - 10, 1e-9);
  EXPECT_NEAR(c.toggles[0].rockerAngle, rockerStretched, 1e-9);
  EXPECT_NEAR(c.toggles[1].rockerAngle, rockerFolded, 1e-9);
  for (const RockerToggle& t : c.toggles) {
    // The whole configuration: crank and coupler in line, each link its length.
    EXPECT_NEAR(std::hypot(t.a.x - k.a0.x, t.a.y - k.a0.y), 40, 1e-9);
    EXPECT_NEAR(std::hypot(t.b.x - t.a.x, t.b.y - t.a.y), 120, 1e-9);
    EXPECT_NEAR(std::hypot(t.b.x - k.b0.x, t.b.y - k.b0.y), 80, 1e-9);
    EXPECT_NEAR(turn(t.couplerAngle - t.crankAngle), t.stretched ? 0 : 180, 1e-9);
  }
  EXPECT_NEAR(c.swingDegrees, rockerFolded - rockerStretched, 1e-9);
  const double forward = crankFolded - crankStretched, back = 360 - forward;
  EXPECT_NEAR(c.strokeCrankTravel[0], forward, 1e-9);
  EXPECT_NEAR(c.strokeCrankTravel[1], back, 1e-9);
  EXPECT_NEAR(c.timeRatio, forward / back, 1e-12);
  EXPECT_GT(c.timeRatio, 1);
  EXPECT_EQ(c.fasterStroke, 1);
  // From stretched to folded the rocker turns counter-clockwise (from 54.9 to 128.7 degrees),
  // then back.
  EXPECT_TRUE(c.strokeRockerCounterClockwise[0]);
  EXPECT_FALSE(c.strokeRockerCounterClockwise[1]);

  // Turned clockwise, the folded toggle comes first, and the faster stroke is the rocker
  // turning the other way.
  m.stepDegrees = -1;
  const CrankRockerFacts back2 = *linkageFacts(k, m).crankRocker;
  EXPECT_FALSE(back2.toggles[0].stretched);
  EXPECT_NEAR(back2.toggles[0].crankTravel, 360 - (crankFolded - 10), 1e-9);
  EXPECT_NEAR(back2.timeRatio, c.timeRatio, 1e-12);
  EXPECT_EQ(back2.strokeRockerCounterClockwise[back2.fasterStroke],
            !c.strokeRockerCounterClockwise[c.fasterStroke]);

  // Driven by another link, or not a crank-rocker: no such facts.
  m.driver = Driver::Rocker;
  EXPECT_FALSE(linkageFacts(k, m).crankRocker);
  LengthsInput tripleRocker;
  tripleRocker.lengths = {3, 2, 4, 2.5};
  tripleRocker.crankAngle = 60;
  m.driver = Driver::Crank;
  EXPECT_FALSE(linkageFacts(*linkageFromLengths(tripleRocker).linkage, m).crankRocker);
}

// Over a full turn of the crank, the rocker rocks between its toggles; the crank's rotation at
// its extremes is the toggles' travel. A driver with limits has its range between them.
TEST(AnalysisFacts, FollowersThatRockAndTheDriversRange) {
  const Linkage k = textbook();
  Motion m;
  m.driver = Driver::Crank;
  m.stepDegrees = 7;  // no step lands on a toggle
  const Facts f = linkageFacts(k, m);
  const Summary s = analyseMotion(k, f, m, [](const Position&) {});
  const FollowerExtremes* rocker = nullptr;
  for (const FollowerExtremes& e : s.rockingFollowers) {
    if (std::string(e.link) == "rocker") rocker = &e;
    EXPECT_NE(std::string(e.link), "crank");  // the driver is no follower
  }
  ASSERT_TRUE(rocker);
  const CrankRockerFacts& c = *f.crankRocker;
  EXPECT_NEAR(rocker->smallest.angle, c.toggles[0].rockerAngle, 1e-9);
  EXPECT_NEAR(rocker->largest.angle, c.toggles[1].rockerAngle, 1e-9);
  EXPECT_NEAR(rocker->smallest.travel, c.toggles[0].crankTravel, 1e-6);
  EXPECT_NEAR(rocker->largest.travel, c.toggles[1].crankTravel, 1e-6);
  EXPECT_NEAR(rocker->swingDegrees, c.swingDegrees, 1e-9);
  EXPECT_EQ(f.driverRangeDegrees, 360);

  // A double-crank's followers turn fully: none rocks.
  LengthsInput doubleCrank;
  doubleCrank.lengths = {1, 3, 3.5, 3.2};
  doubleCrank.crankAngle = 70;
  const Linkage d = *linkageFromLengths(doubleCrank).linkage;
  Motion dm;
  dm.driver = Driver::Crank;
  dm.stepDegrees = 5;
  const Summary ds = analyseMotion(d, linkageFacts(d, dm), dm, [](const Position&) {});
  for (const FollowerExtremes& e : ds.rockingFollowers) EXPECT_NE(std::string(e.link), "rocker");

  // The rocker driving: its range is the swing between the toggles.
  m.driver = Driver::Rocker;
  const Facts rf = linkageFacts(k, m);
  EXPECT_NEAR(rf.driverRangeDegrees, c.swingDegrees, 1e-9);
  EXPECT_NEAR(rf.driverRangeDegrees, rf.forwardLimit->driverAngle - rf.backwardLimit->driverAngle,
              0);
}

// The transmission angle over the whole circuit, whatever part of it is asked for: for the
// crank driving, its extremes are where the crank points at B0 and away from it.
TEST(AnalysisFacts, TransmissionOverTheWholeCircuitAndItsWorstDeviation) {
  const Linkage k = textbook();
  Motion m;
  m.driver = Driver::Crank;
  m.stepDegrees = 5;
  m.rangeDegrees = 60;  // from 10 to 70 degrees: neither extreme of the circuit
  const Summary s = analyseMotion(k, linkageFacts(k, m), m, [](const Position&) {});
  const double smallest = lawOfCosines(120, 80, 100 - 40), largest = lawOfCosines(120, 80, 140);
  EXPECT_NEAR(s.circuitSmallestTransmission.angle, smallest, 1e-9);
  EXPECT_NEAR(s.circuitLargestTransmission.angle, largest, 1e-9);
  EXPECT_NEAR(s.circuitSmallestTransmission.driverAngle, 350, 1e-6);
  EXPECT_NEAR(s.circuitLargestTransmission.driverAngle, 170, 1e-6);
  EXPECT_NEAR(s.circuitWorstTransmissionDeviation,
              std::max(std::fabs(smallest - 90), std::fabs(largest - 90)), 1e-9);
  // Over the motion asked for: between its ends, where the diagonal grows steadily.
  EXPECT_NEAR(s.smallestTransmission.travel, 0, 0);
  EXPECT_NEAR(s.largestTransmission.travel, 60, 0);
  EXPECT_NEAR(s.worstTransmissionDeviation,
              std::max(std::fabs(s.smallestTransmission.angle - 90),
                       std::fabs(s.largestTransmission.angle - 90)),
              0);
  EXPECT_GT(s.circuitWorstTransmissionDeviation, s.worstTransmissionDeviation);
}

}  // namespace
}  // namespace torvek::analysis
