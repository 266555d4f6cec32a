// The linkage from a textbook's four lengths and crank angle: against closed-form triangles,
// both assemblies, the ground's direction and A0, the coupler point in the coupler's frame, and
// lengths that cannot close, with the crank angles where they can.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "analysis/analysis.h"

namespace torvek::analysis {
namespace {

constexpr double kRadian = std::numbers::pi / 180;

double distance(Point p, Point q) {
  return std::hypot(p.x - q.x, p.y - q.y);
}

void expectPoint(Point got, Point want, double tolerance, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
}

// 3-4-5 right triangles: ground 4, crank 3 at 90 degrees, so A1 = (0, 3) and the diagonal A1B0
// is 5; coupler 4 and rocker 3 meet at a right angle, at (4, 3) open and (1.12, -0.84) crossed.
TEST(AnalysisLengths, RightTrianglesInClosedForm) {
  struct Row {
    LinkLengths lengths;
    Assembly assembly;
    Point b1;
  };
  const Row rows[] = {
      {{4, 3, 4, 3}, Assembly::Open, {4, 3}},
      {{4, 3, 4, 3}, Assembly::Crossed, {1.12, -0.84}},
      {{4, 3, 3, 4}, Assembly::Open, {2.88, 3.84}},
  };
  for (const Row& r : rows) {
    LengthsInput in;
    in.lengths = r.lengths;
    in.crankAngle = 90;
    in.assembly = r.assembly;
    const LinkageFromLengths made = linkageFromLengths(in);
    ASSERT_TRUE(made.linkage) << made.problem;
    const Linkage& k = *made.linkage;
    expectPoint(k.a0, {0, 0}, 0, "A0");
    expectPoint(k.b0, {4, 0}, 0, "B0");
    expectPoint(k.a1, {0, 3}, 0, "A1 exactly above A0");
    expectPoint(k.b1, r.b1, 1e-15, r.assembly == Assembly::Open ? "open B1" : "crossed B1");
    expectPoint(k.p1, {(k.a1.x + k.b1.x) / 2, (k.a1.y + k.b1.y) / 2}, 1e-15, "P1 the middle");
  }
}

// Any triangle by the law of cosines: the rocker's direction from B0 with the crank at theta,
// in a frame turned by the ground's angle and moved to A0, for both assemblies.
TEST(AnalysisLengths, TheLawOfCosinesInAnyFrame) {
  const LinkLengths textbook{100, 40, 120, 80};
  for (double groundAngle : {0.0, 90.0, -37.5}) {
    for (double crankAngle : {0.0, 30.0, 90.0, 180.0, 250.0, -60.0}) {
      for (Assembly assembly : {Assembly::Open, Assembly::Crossed}) {
        LengthsInput in;
        in.lengths = textbook;
        in.crankAngle = crankAngle;
        in.groundAngle = groundAngle;
        in.a0 = {-3.25, 7.5};
        in.assembly = assembly;
        const LinkageFromLengths made = linkageFromLengths(in);
        const std::string what = "crank " + std::to_string(crankAngle) + " ground " +
                                 std::to_string(groundAngle) +
                                 (assembly == Assembly::Open ? " open" : " crossed");
        ASSERT_TRUE(made.linkage) << what << ": " << made.problem;
        const Linkage& k = *made.linkage;
        // Every length as given, to rounding: no 119.999538 for 120.
        EXPECT_NEAR(distance(k.a0, k.b0), 100, 1e-12) << what;
        EXPECT_NEAR(distance(k.a0, k.a1), 40, 1e-12) << what;
        EXPECT_NEAR(distance(k.a1, k.b1), 120, 1e-12) << what;
        EXPECT_NEAR(distance(k.b0, k.b1), 80, 1e-12) << what;
        // In the ground's frame: the crank at crankAngle, and the rocker's direction from the
        // diagonal d (law of cosines) and the angle of B0A1.
        const double g = groundAngle * kRadian, t = crankAngle * kRadian;
        auto local = [&](Point p) {
          const double x = p.x - in.a0.x, y = p.y - in.a0.y;
          return Point{std::cos(g) * x + std::sin(g) * y, -std::sin(g) * x + std::cos(g) * y};
        };
        expectPoint(local(k.a1), {40 * std::cos(t), 40 * std::sin(t)}, 1e-12, what);
        const Point a1 = local(k.a1);
        const double d = std::hypot(a1.x - 100, a1.y);
        const double atB0 = std::acos((80 * 80 + d * d - 120 * 120) / (2 * 80 * d));
        const double towardA1 = std::atan2(a1.y, a1.x - 100);
        // Open: B1 to the left of A1 -> B0, that is clockwise from B0->A1 seen from B0.
        const double rocker = towardA1 + (assembly == Assembly::Open ? -atB0 : atB0);
        expectPoint(local(k.b1), {100 + 80 * std::cos(rocker), 80 * std::sin(rocker)}, 1e-11, what);
      }
    }
  }
}

TEST(AnalysisLengths, TheCouplerPointInTheCouplersFrame) {
  LengthsInput in;
  in.lengths = {100, 40, 120, 80};
  in.crankAngle = 60;
  in.groundAngle = 20;
  in.couplerPointAs = CouplerPointAs::CouplerFrame;
  for (Point uv : {Point{60, 0}, Point{0, 30}, Point{-15, -45.5}}) {
    in.couplerPoint = uv;
    const Linkage k = *linkageFromLengths(in).linkage;
    // u along A1B1, v to its left: A1 + U u + V v.
    const double ux = (k.b1.x - k.a1.x) / 120, uy = (k.b1.y - k.a1.y) / 120;
    expectPoint(k.p1, {k.a1.x + uv.x * ux - uv.y * uy, k.a1.y + uv.x * uy + uv.y * ux}, 1e-12,
                "P1");
    expectPoint(couplerFrameOf(k, k.p1), uv, 1e-12, "back to U, V");
  }
  in.couplerPointAs = CouplerPointAs::Coordinates;
  in.couplerPoint = {3, 4};
  expectPoint(linkageFromLengths(in).linkage->p1, {3, 4}, 0, "P1 as given");
}

// Lengths that cannot close at the crank angle: one line that says so with the crank angles
// where they can, and those angles as intervals whose ends close in line.
TEST(AnalysisLengths, LengthsThatCannotCloseSayWhereTheyCan) {
  struct Row {
    LinkLengths lengths;
    double crankAngle;
    std::vector<AngleInterval> closing;  // from acos of the law of cosines' bounds
    const char* words;
  };
  const double near = std::acos(0.65) / kRadian;     // 49.458...: d = 80 with g 100, a 40
  const double far = std::acos(-0.35) / kRadian;     // 110.487...: d = 120
  const double past = std::acos(-0.6625) / kRadian;  // 131.490...: d = 130
  const Row rows[] = {
      {{100, 40, 50, 30}, 90, {{-near, near}}, "from -49.458398 to 49.458398 deg"},
      {{100, 40, 100, 20}, 0, {{-far, -near}, {near, far}}, "and from 49.458398 to 110.48"},
      {{100, 40, 150, 20}, 0, {{past, 360 - past}}, "from 131.490"},
      {{100, 40, 30, 20}, 0, {}, "they close at no crank angle"},
  };
  for (const Row& r : rows) {
    LengthsInput in;
    in.lengths = r.lengths;
    in.crankAngle = r.crankAngle;
    const LinkageFromLengths made = linkageFromLengths(in);
    EXPECT_FALSE(made.linkage) << r.words;
    EXPECT_NE(made.problem.find("cannot close with the crank at"), std::string::npos)
        << made.problem;
    EXPECT_NE(made.problem.find(r.words), std::string::npos) << made.problem;
    ASSERT_EQ(made.closingCrankAngles.size(), r.closing.size()) << made.problem;
    for (std::size_t n = 0; n < r.closing.size(); ++n) {
      const AngleInterval& got = made.closingCrankAngles[n];
      EXPECT_NEAR(got.from, r.closing[n].from, 1e-12) << r.words;
      EXPECT_NEAR(got.to, r.closing[n].to, 1e-12) << r.words;
      // At each end they close in line, just inside too, just outside not.
      for (auto [end, inward] : {std::pair{got.from, 1.0}, std::pair{got.to, -1.0}}) {
        in.crankAngle = end;
        EXPECT_TRUE(linkageFromLengths(in).linkage) << r.words << " at its end " << end;
        in.crankAngle = end + inward * 1e-6;
        EXPECT_TRUE(linkageFromLengths(in).linkage) << r.words << " at " << in.crankAngle;
        in.crankAngle = end - inward * 1e-6;
        EXPECT_FALSE(linkageFromLengths(in).linkage) << r.words << " at " << in.crankAngle;
      }
    }
  }
  // At the ends of the intervals the triangle's rounding can fall just short of closing; they
  // close all the same, in line.
  for (LinkLengths lengths :
       {LinkLengths{3.2724828023175654, 4.6522949624996688, 2.0442909020126194, 1.0817462906433817},
        LinkLengths{3.6091069798603548, 3.1775216142976519, 1.1208338383050966,
                    3.5314376437444199}}) {
    LengthsInput at;
    at.lengths = lengths;
    for (const AngleInterval& i : linkageFromLengths(at).closingCrankAngles) {
      for (double end : {i.from, i.to}) {
        at.crankAngle = end;
        EXPECT_TRUE(linkageFromLengths(at).linkage) << "closing at " << end;
      }
    }
  }
  // Lengths that close exactly in line (d = coupler + rocker) close, whatever the rounding of
  // the ground's direction leaves.
  for (double groundAngle = 0; groundAngle < 360; groundAngle += 7.5) {
    LengthsInput toggle;
    toggle.lengths = {100, 40, 60, 80};
    toggle.crankAngle = 180;
    toggle.groundAngle = groundAngle;
    EXPECT_TRUE(linkageFromLengths(toggle).linkage) << "a toggle at ground " << groundAngle;
  }
  LengthsInput bad;
  bad.lengths = {100, 0, 120, 80};
  EXPECT_NE(linkageFromLengths(bad).problem.find("greater than zero"), std::string::npos);
  bad.lengths = {100, 40, 120, NAN};
  EXPECT_NE(linkageFromLengths(bad).problem.find("finite"), std::string::npos);
}

}  // namespace
}  // namespace torvek::analysis
