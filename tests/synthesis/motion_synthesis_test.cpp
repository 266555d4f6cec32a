// Motion generation: poses sampled from random linkages give the linkages back (three poses
// with the moving pivots or the fixed pivots given, four poses on the Burmester curves, five at
// the Burmester points), every candidate checked by the analysis core; bad poses refused.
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

// Checks motion synthesis mostly by round trip: a random linkage is sampled at three to five
// poses, the poses go to the solver with or without some pivots, and what comes back is compared
// with the linkage they came from. circlePointsOnLine and burmesterPoints are also tested
// directly, apart from synthesiseMotion, and the two-pose and refused cases use poses written by
// hand. Each sampling test has its own fixed seed, so it does not depend on the others having run,
// and length tolerances scale with the sample's size.
double distance(Point p, Point q) {
  return std::hypot(p.x - q.x, p.y - q.y);
}

TEST(MotionSynthesis, ThreePosesWithMovingPivotsGiveBackTheFixedPivots) {
  std::mt19937 random(23);
  for (int trial = 0; trial < 50; ++trial) {
    const auto s = sample(random, randomLinkage(random), 3);
    MotionChoices choices;
    // Three places of a moving pivot lie on one circle, whose centre is the fixed pivot, so giving
    // both moving pivots leaves a single solution.
    choices.a1 = s.linkage.a1;
    choices.b1 = s.linkage.b1;
    const MotionResult r = synthesiseMotion(poses(s), choices);
    ASSERT_EQ(r.candidates.size(), 1u);
    const Candidate& c = r.candidates[0];
    EXPECT_LE(distance(c.linkage.a0, s.linkage.a0), 1e-9 * s.size) << trial;
    EXPECT_LE(distance(c.linkage.b0, s.linkage.b0), 1e-9 * s.size) << trial;
    // The core reaches every pose on the linkage's own branch, in order.
    EXPECT_EQ(c.defect, "") << trial;
    EXPECT_LE(c.error, 1e-9 * s.size) << trial;
    ASSERT_EQ(c.driverTravel.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      // The sampled travel is the crank's. With another driver there is nothing to compare it
      // with, and the value is held against itself.
      EXPECT_NEAR(c.driverTravel[i],
                  c.driver == analysis::Driver::Crank ? s.travel[i] : c.driverTravel[i], 1e-7);
    }
  }
}

TEST(MotionSynthesis, ThreePosesWithFixedPivotsGiveBackTheMovingPivotsByInversion) {
  std::mt19937 random(24);
  for (int trial = 0; trial < 50; ++trial) {
    const auto s = sample(random, randomLinkage(random), 3);
    MotionChoices choices;
    // Seen from the moving body, the fixed pivot takes three places on a circle about the moving
    // pivot, so the same construction works with the roles exchanged.
    choices.a0 = s.linkage.a0;
    choices.b0 = s.linkage.b0;
    const MotionResult r = synthesiseMotion(poses(s), choices);
    ASSERT_EQ(r.candidates.size(), 1u);
    const Candidate& c = r.candidates[0];
    EXPECT_LE(distance(c.linkage.a1, s.linkage.a1), 1e-9 * s.size) << trial;
    EXPECT_LE(distance(c.linkage.b1, s.linkage.b1), 1e-9 * s.size) << trial;
    EXPECT_EQ(c.defect, "") << trial;
  }
}

TEST(MotionSynthesis, FourPosesPutTheLinkagesPivotsOnTheBurmesterCurves) {
  std::mt19937 random(25);
  for (int trial = 0; trial < 30; ++trial) {
    const auto s = sample(random, randomLinkage(random), 4);
    const auto ps = poses(s);
    // The line through each moving pivot meets the circle-point curve there, and that circle
    // point's centre point is the fixed pivot.
    for (auto [moving, fixed] :
         {std::pair{s.linkage.a1, s.linkage.a0}, std::pair{s.linkage.b1, s.linkage.b0}}) {
      // The base lies off the pivot by -0.3 and +0.2 of the size, so the direction passed below is
      // (0.3, -0.2) times the size and the line runs through the pivot without starting there.
      const Point base{moving.x - 0.3 * s.size, moving.y + 0.2 * s.size};
      const auto found = circlePointsOnLine(ps, base, {moving.x - base.x, moving.y - base.y});
      // Starts huge so that an empty result fails the check on the distance instead of passing
      // unnoticed.
      double best = 1e300;
      Point centre{};
      // The circle-point curve is a cubic, so a line can meet it in up to three points; the one
      // nearest to the known pivot is taken, together with its own centre point.
      for (const auto& cp : found) {
        if (distance(cp.circlePoint, moving) < best) {
          best = distance(cp.circlePoint, moving);
          centre = cp.centrePoint;
        }
      }
      EXPECT_LE(best, 1e-9 * s.size) << trial;
      EXPECT_LE(distance(centre, fixed), 1e-9 * s.size) << trial;
    }
  }
}

TEST(MotionSynthesis, FourPosesGiveCheckedFourBarsThroughThePoses) {
  std::mt19937 random(26);
  const auto s = sample(random, randomLinkage(random), 4);
  const MotionResult r = synthesiseMotion(poses(s), {});
  EXPECT_GT(r.curves.size(), 100u);
  // One pole for each pair of poses: 4 * 3 / 2 = 6.
  EXPECT_EQ(r.poles.size(), 6u);
  // front() on an empty list would be undefined, so the test stops here when nothing was found.
  ASSERT_FALSE(r.candidates.empty());
  const Candidate& best = r.candidates.front();
  EXPECT_EQ(best.defect, "");
  EXPECT_LE(best.error, 1e-8 * s.size);
}

TEST(MotionSynthesis, FivePosesHaveTheLinkagesDyadsAmongTheBurmesterPoints) {
  std::mt19937 random(27);
  for (int trial = 0; trial < 40; ++trial) {
    const auto s = sample(random, randomLinkage(random), 5, 300, 20);
    const auto points = burmesterPoints(poses(s));
    // Burmester points are the real roots of a quartic, whose complex roots come in pairs, so
    // there are 0, 2 or 4. The sampled linkage's two dyads are among them, which rules out 0.
    EXPECT_TRUE(points.size() == 2 || points.size() == 4) << trial << ": " << points.size();
    for (auto [moving, fixed] :
         {std::pair{s.linkage.a1, s.linkage.a0}, std::pair{s.linkage.b1, s.linkage.b0}}) {
      bool found = false;
      for (const auto& bp : points) {
        // Both ends must match on the same Burmester point; a circle point from one and a centre
        // point from another would not be the linkage's dyad.
        found = found || (distance(bp.circlePoint, moving) <= 1e-9 * s.size &&
                          distance(bp.centrePoint, fixed) <= 1e-9 * s.size);
      }
      EXPECT_TRUE(found) << trial;
    }
  }
}

TEST(MotionSynthesis, FivePosesOfALinkageGiveItBackAsAFourBarWithoutDefect) {
  std::mt19937 random(28);
  const auto s = sample(random, randomLinkage(random), 5, 300, 20);
  const MotionResult r = synthesiseMotion(poses(s), {});
  bool found = false;
  // Other pairs of dyads may give further four-bars through the same poses (four dyads make six
  // pairs), so the sampled one is searched for instead of expected first.
  for (const Candidate& c : r.candidates) {
    // The solver may name the two dyads either way round, so the linkage with a0 and b0 exchanged
    // counts as the same.
    const bool same = (distance(c.linkage.a0, s.linkage.a0) <= 1e-8 * s.size &&
                       distance(c.linkage.b0, s.linkage.b0) <= 1e-8 * s.size) ||
                      (distance(c.linkage.a0, s.linkage.b0) <= 1e-8 * s.size &&
                       distance(c.linkage.b0, s.linkage.a0) <= 1e-8 * s.size);
    if (same) {
      found = true;
      EXPECT_EQ(c.defect, "");
      EXPECT_LE(c.error, 1e-8 * s.size);
    }
  }
  // Without this the test would pass when no candidate matched, as the checks in the loop would
  // not run.
  EXPECT_TRUE(found);
}

TEST(MotionSynthesis, DefaultsWithoutPivotsGiveRankedCandidates) {
  std::mt19937 random(29);
  const auto s = sample(random, randomLinkage(random), 3);
  // No choices at all, so the solver has to pick pivots itself.
  const MotionResult r = synthesiseMotion(poses(s), {});
  ASSERT_FALSE(r.candidates.empty());
  EXPECT_NE(r.method.find("no pivot given"), std::string::npos);
  EXPECT_EQ(r.candidates.front().defect, "");
  for (std::size_t i = 1; i < r.candidates.size(); ++i) {
    // Candidates with a defect are left out as the later of a pair, since ranking by error is
    // asked only of those without one.
    if (!r.candidates[i].defect.empty()) continue;
    // The slack lets errors that differ by mere rounding stand in either order.
    EXPECT_LE(r.candidates[i - 1].error, r.candidates[i].error + 1e-9 * s.size);
  }
}

TEST(MotionSynthesis, TwoPosesKeepTheMovingPivotsAndMoveTheFixedOnesOntoTheBisectors) {
  // Two places of a pivot fix only a perpendicular bisector, not a centre. Any point on it will
  // do, so the given fixed pivots are wishes that the solver may shift.
  const std::vector<Pose> ps = {{{0, 0}, 0}, {{4, 1}, 30}};
  MotionChoices choices;
  choices.a1 = Point{-1, 0};
  choices.b1 = Point{1, 0};
  choices.a0 = Point{-2, -3};
  choices.b0 = Point{3, -3};
  const MotionResult r = synthesiseMotion(ps, choices);
  ASSERT_EQ(r.candidates.size(), 1u);
  const Candidate& c = r.candidates[0];
  // Each fixed pivot is as far from both places of its moving pivot.
  for (auto [fixed, moving] :
       {std::pair{c.linkage.a0, *choices.a1}, std::pair{c.linkage.b0, *choices.b1}}) {
    EXPECT_NEAR(distance(fixed, carried(ps, 0, moving)), distance(fixed, carried(ps, 1, moving)),
                1e-12);
  }
  // Compared exactly: the chosen moving pivots have to come through without any arithmetic that
  // could round them.
  EXPECT_EQ(c.linkage.a1.x, -1);
  EXPECT_EQ(c.linkage.b1.x, 1);
}

// Two poses and both moving pivots: every design turns its driver the short way between them
// (53.13 degrees, not 306.87), the exact ones are ranked by their transmission angle, and a
// design whose two links both turn fully is driven by its crank. The two triple-rockers pass a
// dead point on the way (their transmission angle reaches 0) and are marked so, last.
TEST(MotionSynthesis, TwoPosesTravelTheShortWayRankByTransmissionAndKeepTheCrank) {
  const std::vector<Pose> ps = {{{0, 0}, 0}, {{1, 0.5}, 40}};
  MotionChoices choices;
  choices.a1 = Point{-0.5, 0.3};
  choices.b1 = Point{0.8, -0.2};
  const MotionResult r = synthesiseMotion(ps, choices);
  ASSERT_EQ(r.candidates.size(), 4u);
  const double size = std::hypot(1, 0.5);
  bool fullyTurning = false;
  for (std::size_t i = 0; i < r.candidates.size(); ++i) {
    const Candidate& c = r.candidates[i];
    ASSERT_EQ(c.defect, i < 2 ? "" : "dead point defect (between targets 1 and 2)") << i;
    ASSERT_EQ(c.driverTravel.size(), 2u);
    EXPECT_NEAR(c.driverTravel[1], 53.13010235415598, 1e-9) << i;
    EXPECT_LT(c.error, 1e-12 * size) << i;
    if (i == 1) {
      EXPECT_GE(r.candidates[i - 1].smallestTransmission, r.candidates[i].smallestTransmission)
          << i;
    }
    if (c.grashof == "double-crank") {
      fullyTurning = true;
      EXPECT_TRUE(c.driverTurnsFully);
      EXPECT_EQ(c.driver, analysis::Driver::Crank) << i;
    }
  }
  EXPECT_TRUE(fullyTurning);
  EXPECT_GT(r.candidates.front().smallestTransmission, 30);
}

// A driver that rocks must not pass its limit before the last target: the check names the first
// target past it, whichever way the driver turns.
TEST(MotionSynthesis, TheCheckNamesTheFirstTargetPastARockingDriversLimit) {
  analysis::LengthsInput in;
  in.lengths = {4, 3, 4, 1};  // A0A1 rocks, B0B1 turns fully
  in.crankAngle = 60;
  const Linkage k = *analysis::linkageFromLengths(in).linkage;
  const analysis::Facts f = analysis::linkageFacts(k, analysis::Driver::Crank);
  ASSERT_FALSE(f.driverTurnsFully);
  struct Case {
    double limit;  // the limit ahead, degrees (signed)
    int pastFrom;  // the first target past it (2 to 4)
  };
  for (const Case& c :
       {Case{f.forwardLimit->driverAngle, 3}, Case{f.forwardLimit->driverAngle, 2},
        Case{f.backwardLimit->driverAngle, 4}, Case{f.backwardLimit->driverAngle, 3}}) {
    const double sign = c.limit > 0 ? 1 : -1;
    CheckRequest request;
    request.linkage = k;
    request.driver = analysis::Driver::Crank;
    request.directionFree = false;
    for (int target = 1; target <= 4; ++target) {
      // Evenly inside the limit up to the target before pastFrom, then exactly at it and a hair
      // past it.
      const double inside = std::fabs(c.limit) * 0.9 * (target - 1) / (c.pastFrom - 1);
      const double past = std::fabs(c.limit) + 1e-7 * (target - c.pastFrom);
      request.rotations.push_back(sign * (target < c.pastFrom ? inside : past));
    }
    request.error = [](const analysis::Position&, std::size_t) { return 0.0; };
    const Candidate got = checkCandidate(request);
    EXPECT_EQ(got.defect, "branch defect (the driver meets its limit before target " +
                              std::to_string(c.pastFrom) + ")")
        << c.limit << " " << c.pastFrom;
  }
}

TEST(MotionSynthesis, BadPosesAreRefusedWithAReason) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<Pose> poses;
    MotionChoices choices;
    const char* says;
  };
  MotionChoices moving;
  moving.a1 = Point{0, 1};
  moving.b1 = Point{1, 1};
  MotionChoices both = moving;
  both.a0 = Point{0, 0};
  const std::vector<Case> cases = {
      {"one pose", {{{0, 0}, 0}}, moving, "needs 2 or more poses"},
      {"201 poses", std::vector<Pose>(201, Pose{}), {}, "at most 200"},
      {"coincident", {{{0, 0}, 10}, {{1, 0}, 0}, {{0, 0}, 10}}, moving, "coincide"},
      {"infinite", {{{0, 0}, 0}, {{inf, 0}, 0}, {{1, 1}, 5}}, moving, "not finite"},
      {"nan angle", {{{0, 0}, 0}, {{1, 0}, std::nan("")}, {{1, 1}, 5}}, moving, "not finite"},
      {"both pivots of a dyad with three poses",
       {{{0, 0}, 0}, {{1, 0}, 20}, {{1, 1}, 40}},
       both,
       "not both"},
      {"pivots with five poses",
       {{{0, 0}, 0}, {{1, 0}, 20}, {{1, 1}, 40}, {{2, 1}, 50}, {{3, 0}, 60}},
       moving,
       "found, not chosen"},
  };
  for (const Case& c : cases) {
    try {
      synthesiseMotion(c.poses, c.choices);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const TaskError& e) {
      EXPECT_NE(e.message.find(c.says), std::string::npos) << c.name << ": " << e.message;
    }
  }
}

}  // namespace
}  // namespace torvek::synthesis
