// The positions-only path for the synthesis search gives the full analysis's coupler points bit
// for bit, as many of them, and the same stop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis.h"

namespace torvek::analysis {
namespace {

// The result is dereferenced unchecked, so the lengths must close into a linkage at the given
// crank angle. The ground is shifted and turned by 10 degrees so that the curves are not computed
// only about the origin and along the axes, and uv is given in the coupler's frame.
Linkage fromLengths(LinkLengths lengths, double crankAngle, Point uv) {
  LengthsInput in;
  in.lengths = lengths;
  in.crankAngle = crankAngle;
  in.a0 = {0.5, -0.25};
  in.groundAngle = 10;
  in.couplerPointAs = CouplerPointAs::CouplerFrame;
  in.couplerPoint = uv;
  return *linkageFromLengths(in).linkage;
}

// Stricter than ==, which takes 0.0 and -0.0 as equal; a NaN, which == never matches, passes here
// if its bytes agree.
bool sameBits(double x, double y) {
  return std::memcmp(&x, &y, sizeof x) == 0;
}

TEST(AnalysisCurve, TheCouplerCurveIsTheFullAnalysisBitForBit) {
  const struct {
    const char* name;
    Linkage linkage;
  } linkages[] = {
      {"crank-rocker", fromLengths({4, 1, 4, 3}, 30, {1.5, 1})},
      {"double-crank", fromLengths({1, 3, 3.5, 3.2}, 70, {1, 2})},
      {"double-rocker", fromLengths({3, 4, 1.2, 3.5}, 80, {0.3, 1.5})},
      {"triple-rocker", fromLengths({3, 2, 4, 2.5}, 60, {1, 1})},
      {"parallelogram", fromLengths({4, 1, 4, 1}, 50, {2, 0.5})},
      {"kite", fromLengths({2, 2, 4, 4}, 60, {2, 1})},
  };
  int compared = 0;
  for (const auto& l : linkages) {
    for (Driver d : {Driver::Crank, Driver::Coupler, Driver::Rocker}) {
      // A driver that cannot move the linkage from its first position is skipped; the count at the
      // end keeps such skips from emptying the test.
      if (assemblyProblem(l.linkage, d)) continue;
      for (bool through : {false, true}) {
        for (bool otherForm : {false, true}) {
          for (double step : {2.5, -7.0, 0.3}) {
            Motion m;
            m.driver = d;
            m.stepDegrees = step;
            // More than a full turn, so a driver that turns fully passes its starting angle again.
            m.rangeDegrees = 400;
            m.throughLimits = through;
            // The comparison with 0.3 is exact because step holds that same literal.
            m.wholeCircuit = through && step != 0.3;
            m.otherFormAtSingular = otherForm;
            const Facts f = linkageFacts(l.linkage, m);
            std::vector<Point> full;
            const Summary s =
                analyseMotion(l.linkage, f, m, [&](const Position& p) { full.push_back(p.p); });
            std::vector<Point> curve = {{1, 2}};  // whatever was there before is replaced
            const std::optional<Stop> stop = couplerCurve(l.linkage, f, m, curve);
            const std::string what = std::string(l.name) + " driven by the " + driverName(d) +
                                     " step " + std::to_string(step) +
                                     (through ? " through limits" : "") +
                                     (otherForm ? " other form" : "");
            // These two checks must end the test on failure: the code below indexes full by
            // curve's size and dereferences s.stop whenever stop is set.
            ASSERT_EQ(curve.size(), full.size()) << what;
            ASSERT_EQ(stop.has_value(), s.stop.has_value()) << what;
            if (stop) {
              EXPECT_EQ(stop->step, s.stop->step) << what;
              EXPECT_TRUE(sameBits(stop->stepAngle, s.stop->stepAngle)) << what;
            }
            for (std::size_t n = 0; n < curve.size(); ++n) {
              ASSERT_TRUE(sameBits(curve[n].x, full[n].x) && sameBits(curve[n].y, full[n].y))
                  << what << " at step " << n;
            }
            ++compared;
          }
        }
      }
    }
  }
  // Each accepted pair of linkage and driver adds 2 * 2 * 3 = 12 comparisons, so at least 13 of
  // the 18 pairs must be accepted (156).
  EXPECT_GT(compared, 150);
}

}  // namespace
}  // namespace torvek::analysis
