// Motion generation where the task leaves freedom: three poses searched over the plane toward the
// constraints and the largest transmission angle, four poses paired over the whole curve, five
// poses never with more than four Burmester points, six or more fitted approximately.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "synthesis/random_linkages.h"
#include "synthesis/synthesis.h"

namespace torvek::synthesis {
namespace {

using testing::poses;
using testing::randomLinkage;
using testing::sample;

double distance(Point p, Point q) {
  return std::hypot(p.x - q.x, p.y - q.y);
}

double poseSize(const std::vector<Pose>& ps) {
  std::vector<Point> points;
  for (const Pose& p : ps) points.push_back(p.point);
  return taskSize(points);
}

// The first exact design without defect, and that no other exact one without defect has a larger
// smallest transmission angle.
const Candidate& firstIsTheBestByTransmission(const MotionResult& r, double size) {
  EXPECT_FALSE(r.candidates.empty());
  const Candidate& first = r.candidates.front();
  EXPECT_EQ(first.defect, "");
  EXPECT_LE(first.error, 1e-9 * size);
  for (const Candidate& c : r.candidates) {
    if (c.defect.empty() && c.error <= 1e-9 * size) {
      EXPECT_LE(c.smallestTransmission, first.smallestTransmission + 1e-9) << c.origin;
    }
  }
  return first;
}

const std::vector<Pose> kThreePoses = {{{0, 0}, 0}, {{2, 1}, 30}, {{3, 3}, 70}};

TEST(MotionSearch, ThreePosesWithoutConstraintsPutTheLargestTransmissionAngleFirst) {
  const MotionResult r = synthesiseMotion(kThreePoses, {});
  const Candidate& first = firstIsTheBestByTransmission(r, poseSize(kThreePoses));
  // The ring of moving pivots the search replaced found at most 84.1 degrees here.
  EXPECT_GT(first.smallestTransmission, 85);
  EXPECT_NE(r.method.find("no pivot given"), std::string::npos);
}

// Each constraint asked for, the search gives designs that keep it, exact and without defect.
TEST(MotionSearch, ThreePosesAreSearchedTowardTheConstraints) {
  struct Case {
    const char* name;
    Constraints constraints;
  };
  Constraints crankRocker;
  crankRocker.kind = LinkageKind::CrankRocker;
  crankRocker.minTransmissionDegrees = 30;
  Constraints bounded;
  bounded.minLength = 1;
  bounded.maxLength = 6;
  bounded.maxRatio = 3;
  Constraints region;
  region.fixedRegion = Region{{0, 3}, {6, 6}};
  region.kind = LinkageKind::Crank;
  Constraints doubleCrank;
  doubleCrank.kind = LinkageKind::DoubleCrank;
  doubleCrank.minTransmissionDegrees = 40;
  for (const Case& c :
       {Case{"crank-rocker, 30 degrees", crankRocker}, Case{"links in [1, 6], ratio 3", bounded},
        Case{"a crank with its fixed pivots above the poses", region},
        Case{"double-crank, 40 degrees", doubleCrank}}) {
    MotionChoices choices;
    choices.constraints = c.constraints;
    const MotionResult r = synthesiseMotion(kThreePoses, choices);
    ASSERT_FALSE(r.candidates.empty()) << c.name;
    const Candidate& first = r.candidates.front();
    EXPECT_EQ(first.defect, "") << c.name;
    EXPECT_LE(first.error, 1e-9 * poseSize(kThreePoses)) << c.name;
    EXPECT_EQ(brokenConstraint(first, c.constraints), "") << c.name;
    int keeping = 0;
    for (const Candidate& d : r.candidates) {
      keeping += d.defect.empty() && brokenConstraint(d, c.constraints).empty();
    }
    EXPECT_GE(keeping, 10) << c.name;
  }
}

// The crank-rocker of the largest transmission angle the search finds for these poses, over the
// whole turn of its crank (the crank-rocker's transmission angle is least where the crank lies
// along the ground line).
TEST(MotionSearch, ThreePosesGiveACrankRockerOfAGoodTransmissionAngleOverTheWholeTurn) {
  MotionChoices choices;
  choices.constraints.kind = LinkageKind::CrankRocker;
  choices.constraints.minTransmissionDegrees = 30;
  const MotionResult r = synthesiseMotion(kThreePoses, choices);
  ASSERT_FALSE(r.candidates.empty());
  const Candidate& best = r.candidates.front();
  ASSERT_EQ(brokenConstraint(best, choices.constraints), "");
  const Linkage& k = best.linkage;
  const double g = distance(k.a0, k.b0), a = distance(k.a0, k.a1), b = distance(k.a1, k.b1),
               c = distance(k.b0, k.b1);
  ASSERT_EQ(best.driver, analysis::Driver::Crank);
  double worst = 180;
  for (const double f : {g - a, g + a}) {
    const double mu = std::acos((b * b + c * c - f * f) / (2 * b * c)) * 180 / M_PI;
    worst = std::min({worst, mu, 180 - mu});
  }
  EXPECT_GE(worst, 30);
  EXPECT_GE(best.smallestTransmission, worst - 1e-9);
}

TEST(MotionSearch, FourPosesPairTheWholeCurveAndPutTheLargestTransmissionAngleFirst) {
  std::mt19937 random(31);
  int asGood = 0;
  for (int trial = 0; trial < 8; ++trial) {
    const auto s = sample(random, randomLinkage(random), 4);
    const MotionResult r = synthesiseMotion(poses(s), {});
    const Candidate& first = firstIsTheBestByTransmission(r, s.size);
    // The linkage the poses came from is one pair of the curve: the search does as well.
    CheckRequest own;
    own.linkage = s.linkage;
    own.rotations = s.travel;
    own.directionFree = false;
    const Candidate sampled = checkCandidate(own);
    asGood += first.smallestTransmission >= sampled.smallestTransmission - 1e-6;
  }
  EXPECT_EQ(asGood, 8);
}

// Random five-pose tasks, made from linkages and made up at random: never more than four
// Burmester points, none twice, and no design of two dyads that are one.
TEST(MotionSearch, FivePosesNeverListMoreThanFourBurmesterPointsNorDegenerateDesigns) {
  std::mt19937 random(32);
  std::uniform_real_distribution<double> unit(0, 1);
  int listed[7] = {};
  for (int trial = 0; trial < 600; ++trial) {
    std::vector<Pose> ps;
    if (trial % 2) {
      ps = poses(sample(random, randomLinkage(random), 5, 300, 20));
    } else {
      for (int i = 0; i < 5; ++i)
        ps.push_back({{10 * unit(random), 10 * unit(random)}, 360 * unit(random)});
    }
    const double size = poseSize(ps);
    const MotionResult r = synthesiseMotion(ps, {});
    ASSERT_LE(r.burmesterPoints.size(), 4u) << trial;
    ++listed[r.burmesterPoints.size()];
    for (std::size_t i = 0; i < r.burmesterPoints.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        EXPECT_GT(distance(r.burmesterPoints[i].circlePoint, r.burmesterPoints[j].circlePoint),
                  1e-5 * size)
            << trial;
      }
    }
    for (const Candidate& c : r.candidates) {
      EXPECT_GT(distance(c.linkage.a0, c.linkage.b0), 1e-5 * size) << trial;
      EXPECT_GT(distance(c.linkage.a1, c.linkage.b1), 1e-5 * size) << trial;
    }
  }
  // Most tasks have 2 or 4.
  EXPECT_GT(listed[2] + listed[4], 500);
}

// Nine poses of a four-bar: the approximate fit finds the four-bar itself, its pose errors at
// rounding.
TEST(MotionSearch, NinePosesOfAFourBarGiveItBack) {
  std::mt19937 random(33);
  for (int trial = 0; trial < 10; ++trial) {
    const auto s = sample(random, randomLinkage(random), 9, 330, 15);
    const MotionResult r = synthesiseMotion(poses(s), {});
    ASSERT_FALSE(r.candidates.empty()) << trial;
    const Candidate& best = r.candidates.front();
    EXPECT_EQ(best.defect, "") << trial;
    ASSERT_EQ(best.errors.size(), 9u);
    EXPECT_LE(best.error, 1e-9 * s.size) << trial;
    const Linkage& k = best.linkage;
    const bool same = (distance(k.a0, s.linkage.a0) <= 1e-7 * s.size &&
                       distance(k.b0, s.linkage.b0) <= 1e-7 * s.size) ||
                      (distance(k.a0, s.linkage.b0) <= 1e-7 * s.size &&
                       distance(k.b0, s.linkage.a0) <= 1e-7 * s.size);
    EXPECT_TRUE(same) << trial;
    EXPECT_LE(distance(k.p1, s.linkage.p1), 1e-7 * s.size) << trial;
    EXPECT_NE(r.method.find("approximately"), std::string::npos);
  }
}

// The same poses with noise of a thousandth of the size: a design that meets them within a few
// thousandths, each pose's error reported, no better than the noise allows.
TEST(MotionSearch, NoisyPosesAreMetApproximatelyWithTheirErrorsReported) {
  std::mt19937 random(34);
  std::normal_distribution<double> noise(0, 1);
  for (int trial = 0; trial < 10; ++trial) {
    const auto s = sample(random, randomLinkage(random), 9, 330, 15);
    std::vector<Pose> ps = poses(s);
    for (Pose& p : ps) {
      p.point.x += 1e-3 * s.size * noise(random);
      p.point.y += 1e-3 * s.size * noise(random);
      p.angleDegrees += 1e-3 * 180 / M_PI * noise(random);
    }
    const double size = poseSize(ps);
    const MotionResult r = synthesiseMotion(ps, {});
    ASSERT_FALSE(r.candidates.empty()) << trial;
    const Candidate& best = r.candidates.front();
    EXPECT_EQ(best.defect, "") << trial;
    ASSERT_EQ(best.errors.size(), 9u);
    double largest = 0;
    for (const double e : best.errors) largest = std::max(largest, e);
    EXPECT_EQ(largest, best.error);
    EXPECT_LE(best.error, 6e-3 * size) << trial;
    EXPECT_GT(best.error, 1e-6 * size) << trial;  // noise is not met exactly
  }
}

}  // namespace
}  // namespace torvek::synthesis
