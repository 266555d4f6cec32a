// A textbook's linkage, four lengths and the crank's angle, turned into its first position.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/analysis.h"
#include "analysis/dyad.h"
#include "analysis/geometry.h"
#include "analysis/tolerances.h"
#include "base/portable_math.h"

namespace torvek::analysis {

namespace {

// Cosine and sine of an angle in degrees, exact at the multiples of 90 (a textbook's 90 degree
// crank gives A1 straight above A0).
void cosSinDegrees(double degrees, double& c, double& s) {
  double a = std::fmod(degrees, 360);
  if (a < 0) a += 360;
  const double quarters = std::floor(a / 90 + 0.5);
  const int quadrant = static_cast<int>(quarters) % 4;
  const double rest = (a - 90 * quarters) * kRadian;  // [-45, 45] degrees
  double c0, s0;
  portable::sincos(rest, s0, c0);
  switch (quadrant) {
    case 0:
      c = c0, s = s0;
      break;
    case 1:
      c = -s0, s = c0;
      break;
    case 2:
      c = -c0, s = -s0;
      break;
    default:
      c = s0, s = -c0;
  }
  if (c == 0) c = 0.0;  // no negative zero
  if (s == 0) s = 0.0;
}

// A number for a one-line message: up to six decimals, without trailing zeros.
std::string messageNumber(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", v);
  std::string out = text;
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

}  // namespace

LinkageFromLengths linkageFromLengths(const LengthsInput& in) {
  LinkageFromLengths out;
  const LinkLengths& len = in.lengths;
  for (double x : {len.ground, len.crank, len.coupler, len.rocker, in.crankAngle, in.groundAngle,
                   in.a0.x, in.a0.y, in.couplerPoint.x, in.couplerPoint.y}) {
    if (!std::isfinite(x)) {
      out.problem = "the lengths, angles and points must be finite numbers";
      return out;
    }
  }
  if (!(len.ground > 0 && len.crank > 0 && len.coupler > 0 && len.rocker > 0)) {
    out.problem = "every link must have a length greater than zero";
    return out;
  }
  // The diagonal A1B0 by the law of cosines: d^2 = g^2 + a^2 - 2 g a cos(theta). The coupler
  // and rocker close over it for |c - r| <= d <= c + r, that is for cos(theta) in [lo, hi].
  const double g = len.ground, a = len.crank, c = len.coupler, r = len.rocker;
  const double lo = (g * g + a * a - (c + r) * (c + r)) / (2 * g * a);
  const double hi = (g * g + a * a - (c - r) * (c - r)) / (2 * g * a);
  if (!(hi < -1 || lo > 1)) {
    const double from = portable::acos(std::min(1.0, hi)) / kRadian;  // the least |theta|
    const double to = portable::acos(std::max(-1.0, lo)) / kRadian;   // the largest |theta|
    if (hi >= 1 && lo <= -1) {
      out.closingCrankAngles.push_back({-180, 180});
    } else if (hi >= 1) {
      out.closingCrankAngles.push_back({-to, to});
    } else if (lo <= -1) {
      out.closingCrankAngles.push_back({from, 360 - from});
    } else {
      out.closingCrankAngles.push_back({-to, -from});
      out.closingCrankAngles.push_back({from, to});
    }
  }

  Linkage k;
  k.a0 = in.a0;
  double cg = 1, sg = 0, ca = 1, sa = 0;
  cosSinDegrees(in.groundAngle, cg, sg);
  cosSinDegrees(in.groundAngle + in.crankAngle, ca, sa);
  k.b0 = k.a0 + g * Point{cg, sg};
  k.a1 = k.a0 + a * Point{ca, sa};
  // B1 as the motion places it (the crank driver's dyad), on the chosen side of A1 -> B0.
  const DyadLengths dyad = dyadLengths(c, r, std::max({g, a, c, r}));
  double discriminant = 0;
  bool coincident = false;
  const double side = in.assembly == Assembly::Open ? 1 : -1;
  k.b1 = circlesMeet(k.a1, k.b0, dyad, side, discriminant, coincident);
  if (coincident && std::fabs(c - r) <= kLengthTie * (g + a + c + r)) {
    // A1 on B0 with coupler and rocker alike: B1 anywhere on their circle, none is right.
    out.problem = "with the crank at " + messageNumber(in.crankAngle) +
                  " deg A1 lies on B0 and coupler and rocker fold onto each other: B1 is not "
                  "determined";
    return out;
  }
  if (coincident || discriminant < -kClosure) {
    std::string where;
    for (const AngleInterval& i : out.closingCrankAngles) {
      where += (where.empty() ? "from " : " and from ") + messageNumber(i.from) + " to " +
               messageNumber(i.to) + " deg";
    }
    out.problem = "ground " + messageNumber(g) + ", crank " + messageNumber(a) + ", coupler " +
                  messageNumber(c) + " and rocker " + messageNumber(r) +
                  " cannot close with the crank at " + messageNumber(in.crankAngle) + " deg; " +
                  (where.empty() ? std::string("they close at no crank angle")
                                 : "they close for crank angles " + where);
    return out;
  }
  switch (in.couplerPointAs) {
    case CouplerPointAs::Coordinates:
      k.p1 = in.couplerPoint;
      break;
    case CouplerPointAs::CouplerFrame: {
      const Point u = (1 / c) * (k.b1 - k.a1);
      k.p1 = k.a1 + in.couplerPoint.x * u + in.couplerPoint.y * perp(u);
      break;
    }
    case CouplerPointAs::Middle:
    default:
      k.p1 = {(k.a1.x + k.b1.x) / 2, (k.a1.y + k.b1.y) / 2};
  }
  out.linkage = k;
  return out;
}

}  // namespace torvek::analysis
