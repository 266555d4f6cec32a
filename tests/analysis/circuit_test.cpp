// The circuit in closed form against the sampled search round it, on a seeded table of random
// linkages of every Grashof type, assembly, driver and direction: the same followers rock, and
// with the crank as the driver the transmission angle's extremes agree to 1e-9 degree, and
// where they are to 1e-5 degree: the search compares values, which places a flat extreme only
// to the square root of the rounding when its rate's sign change cannot be bisected. Where the
// extreme is reached at both limits, the closed form keeps the earlier, as the search's rule
// says; the search itself may land on the later one.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "analysis/analysis.h"

namespace torvek::analysis {
namespace {

struct Case {
  Linkage linkage;
  Motion motion;
  Facts facts;
};

// The next random linkage that assembles with a random driver (or the crank).
Case randomCase(std::mt19937_64& rng, bool crankOnly) {
  std::uniform_real_distribution<double> length(0.2, 2.0), angle(-180, 180);
  while (true) {
    LengthsInput in;
    in.lengths = {length(rng), length(rng), length(rng), length(rng)};
    in.crankAngle = angle(rng);
    in.assembly = rng() % 2 ? Assembly::Open : Assembly::Crossed;
    const LinkageFromLengths made = linkageFromLengths(in);
    const Driver driver = crankOnly ? Driver::Crank : static_cast<Driver>(rng() % 3);
    if (!made.linkage || assemblyProblem(*made.linkage, driver)) continue;
    Motion m;
    m.driver = driver;
    m.stepDegrees = rng() % 2 ? 1 : -1;
    return {*made.linkage, m, linkageFacts(*made.linkage, m)};
  }
}

TEST(Circuit, TheSameFollowersRockAsRoundTheSampledCircuit) {
  std::mt19937_64 rng(35);
  int types = 0;
  std::string seen;
  for (int n = 0; n < 10000; ++n) {
    const Case c = randomCase(rng, false);
    const CircuitSummary closed = circuitSummary(c.linkage, c.facts, c.motion);
    const CircuitSummary sampled =
        circuitSummary(c.linkage, c.facts, c.motion, CircuitMethod::Sampled);
    for (int link = 0; link < 3; ++link) {
      ASSERT_EQ(closed.rocks[link], sampled.rocks[link])
          << c.facts.classification.type << " link " << link << " case " << n;
    }
    if (seen.find(c.facts.classification.type) == std::string::npos) {
      seen += c.facts.classification.type + ";";
      ++types;
    }
  }
  EXPECT_EQ(types, 5) << seen;  // the four Grashof types and the triple-rocker
}

TEST(Circuit, TransmissionExtremesOfACrankAgreeWithTheSampledSearch) {
  std::mt19937_64 rng(36);
  int turning = 0, stopping = 0;
  for (int n = 0; n < 10000; ++n) {
    const Case c = randomCase(rng, true);
    ++(c.facts.driverTurnsFully ? turning : stopping);
    const CircuitSummary closed = circuitSummary(c.linkage, c.facts, c.motion);
    const CircuitSummary sampled =
        circuitSummary(c.linkage, c.facts, c.motion, CircuitMethod::Sampled);
    const std::pair<const Extreme*, const Extreme*> pairs[2] = {
        {&closed.smallestTransmission, &sampled.smallestTransmission},
        {&closed.largestTransmission, &sampled.largestTransmission}};
    for (const auto& [a, b] : pairs) {
      ASSERT_NEAR(a->angle, b->angle, 1e-9) << "case " << n;
      if (std::fabs(a->travel - b->travel) <= 1e-5) {
        EXPECT_NEAR(a->driverAngle, b->driverAngle, 1e-5) << "case " << n;
        continue;
      }
      // Reached at both limits: the closed form names the first one the crank comes to.
      ASSERT_FALSE(c.facts.driverTurnsFully)
          << "case " << n << " travel " << a->travel << " against " << b->travel << " angle "
          << a->angle << " against " << b->angle;
      const Limit& first =
          c.motion.stepDegrees < 0 ? *c.facts.backwardLimit : *c.facts.forwardLimit;
      EXPECT_EQ(a->driverAngle, first.driverAngle) << "case " << n;
      EXPECT_EQ(a->travel, std::fabs(first.driverAngle)) << "case " << n;
      EXPECT_LT(a->travel, b->travel) << "case " << n;
    }
    EXPECT_NEAR(closed.worstTransmissionDeviation, sampled.worstTransmissionDeviation, 1e-9);
  }
  // Both kinds of crank, the one that turns fully and the one that stops at its limits.
  EXPECT_GT(turning, 1000);
  EXPECT_GT(stopping, 1000);
}

// The textbook's crank-rocker (ground 100, crank 40, coupler 120, rocker 80): the transmission
// angle is least with the crank pointing at B0 and largest pointing away, by the law of
// cosines over the diagonal g - a and g + a.
TEST(Circuit, ACrankRockersTransmissionExtremesByTheLawOfCosines) {
  for (double step : {1.0, -1.0}) {
    LengthsInput in;
    in.lengths = {100, 40, 120, 80};
    in.crankAngle = 10;
    const Linkage k = *linkageFromLengths(in).linkage;
    Motion m;
    m.driver = Driver::Crank;
    m.stepDegrees = step;
    const CircuitSummary s = circuitSummary(k, linkageFacts(k, m), m);
    const double degree = std::acos(-1.0) / 180;
    auto opposite = [&](double d) {
      return std::acos((120.0 * 120 + 80.0 * 80 - d * d) / (2 * 120.0 * 80)) / degree;
    };
    EXPECT_NEAR(s.smallestTransmission.angle, opposite(60), 1e-12);
    EXPECT_NEAR(s.largestTransmission.angle, opposite(140), 1e-12);
    // From 10 degrees to 0 (at B0) and to 180, each way round.
    EXPECT_NEAR(s.smallestTransmission.travel, step > 0 ? 350 : 10, 1e-12);
    EXPECT_NEAR(s.largestTransmission.travel, step > 0 ? 170 : 190, 1e-12);
    EXPECT_NEAR(s.worstTransmissionDeviation, 90 - opposite(60), 1e-12);
    EXPECT_FALSE(s.rocks[0]);
    EXPECT_TRUE(s.rocks[1]);
    EXPECT_TRUE(s.rocks[2]);
  }
}

}  // namespace
}  // namespace torvek::analysis
