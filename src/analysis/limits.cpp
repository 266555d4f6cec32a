// The driver's limits and a change point's singular positions, found in closed form from the
// triangle of the driver's arm, the ground between the pivots and the driven dyad; whether and
// why a first position cannot be analysed.
#include "analysis/limits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

#include "analysis/geometry.h"
#include "analysis/placing.h"
#include "analysis/setup.h"
#include "analysis/tolerances.h"
#include "analysis/travel.h"
#include "base/portable_math.h"

namespace torvek::analysis {

DriverGeometry driverGeometry(const Setup& st) {
  const Linkage& k = st.linkage;
  const LinkLengths& len = st.lengths;
  switch (st.driver) {
    case Driver::Crank:
      return {k.a0,
              st.crank0,
              k.b0,
              len.coupler,
              len.rocker,
              "coupler and rocker",
              "coupler and rocker stretched out in line",
              "coupler and rocker folded in line",
              "all four pivots in line, coupler and rocker stretched out",
              "all four pivots in line, coupler and rocker folded over each other",
              "A1 on B0, coupler and rocker folded onto each other"};
    case Driver::Rocker:
      return {k.b0,
              st.rocker0,
              k.a0,
              len.coupler,
              len.crank,
              "crank and coupler",
              "crank and coupler stretched out in line",
              "crank and coupler folded in line",
              "all four pivots in line, crank and coupler stretched out",
              "all four pivots in line, crank and coupler folded over each other",
              "B1 on A0, crank and coupler folded onto each other"};
    case Driver::Coupler:
    default:
      // Q = B0 - (B - A) turns about B0 with the coupler; A is on both circles (A0, crank)
      // and (Q, rocker), and A0A is parallel to B0B at a limit.
      return {k.b0,
              Point{0, 0} - st.coupler0,
              k.a0,
              len.crank,
              len.rocker,
              "crank and rocker",
              "crank and rocker parallel, pointing opposite ways",
              "crank and rocker parallel, pointing the same way",
              "all four pivots in line, crank and rocker pointing opposite ways",
              "all four pivots in line, crank and rocker pointing the same way",
              "coupler parallel to the ground and as long, crank and rocker parallel"};
  }
}

// d(psi)^2 = G^2 + L^2 - 2 G L cos(psi - gamma) between the driven point and the dyad's
// fixed centre; the dyad closes for |r0 - r1| <= d <= r0 + r1. A bound that d crosses is a
// limit where the angle opposite it in the triangle (G, L, d*) is, by the half-angle form; a
// bound at the very end of d's range is touched, not crossed: a singular position.
DriverLimits driverLimits(const Setup& st) {
  const DriverGeometry g = driverGeometry(st);
  DriverLimits out;
  const double ground = length(g.centre - g.pivot), arm = length(g.arm);
  const double gamma = portable::atan2(g.centre.y - g.pivot.y, g.centre.x - g.pivot.x);
  const double psi0 = portable::atan2(g.arm.y, g.arm.x);
  out.psi0 = psi0;
  const double dMin = std::fabs(ground - arm), dMax = ground + arm;
  const double bounds[2] = {g.r0 + g.r1, std::fabs(g.r0 - g.r1)};
  const double tolerance = kTouch * dMax;
  for (int n = 0; n < 2; ++n) {
    const double target = bounds[n];
    if (target > dMin + tolerance && target < dMax - tolerance) {
      const double num = (target - ground + arm) * (target + ground - arm);
      const double den = (ground + arm + target) * (ground + arm - target);
      const double opposite = 2 * portable::atan2(std::sqrt(num), std::sqrt(den));
      out.limits.push_back({wrapToTurn(gamma + opposite - psi0), n == 0});
      out.limits.push_back({wrapToTurn(gamma - opposite - psi0), n == 0});
    } else if (std::fabs(target - dMin) <= tolerance) {
      // d is least with the arm pointing at the centre.
      out.touches.push_back({wrapToTurn(gamma - psi0), n == 0, dMin <= tolerance});
    } else if (std::fabs(target - dMax) <= tolerance) {
      out.touches.push_back({wrapToTurn(gamma + std::numbers::pi - psi0), n == 0, false});
    }
  }
  return out;
}

double singularRegion(const Setup& st, double rotation, double legDirection) {
  double nearest = 0, best = std::numeric_limits<double>::infinity();
  for (double s : st.singulars) {
    double delta = rotation - s;
    if (st.turnsFully) delta = turnDegrees(delta);
    if (std::fabs(delta) < best) {
      best = std::fabs(delta);
      nearest = delta;
    }
  }
  return nearest > 0 ? 1.0 : nearest < 0 ? -1.0 : -legDirection;
}

Point partingRate(const Setup& st, Point a, Point b) noexcept {
  const Linkage& k = st.linkage;
  switch (st.driver) {
    case Driver::Crank:  // b0 - a(theta)
      return Point{0, 0} - perp(a - k.a0);
    case Driver::Rocker:  // a0 - b(theta)
      return Point{0, 0} - perp(b - k.b0);
    case Driver::Coupler:  // b0 - coupler(theta) - a0
    default:
      return Point{0, 0} - perp(b - a);
  }
}

[[gnu::noinline]] Point foldedPoint(const Setup& st, Point centre, Point parting, double side,
                                    double rotation, double legDirection) noexcept {
  const double region = singularRegion(st, rotation, legDirection) / length(parting);
  return centre + (side * st.dyad.r0) * perp(region * parting);
}

namespace {

// How many singular positions (counting every turn of a driver that turns fully) lie strictly
// between two rotations, as a double (only its parity is used).
double singularsBetween(const Setup& st, double x, double y) {
  const double lo = std::min(x, y), hi = std::max(x, y);
  double n = 0;
  for (double s : st.singulars) {
    if (st.turnsFully) {
      n += std::ceil((hi - s) / 360) - std::floor((lo - s) / 360) - 1;
    } else {
      n += s > lo && s < hi ? 1 : 0;
    }
  }
  return n;
}

}  // namespace

bool oddSingularsPassed(const Setup& st, const Facts& f, const Motion& m,
                        const Travel& t) noexcept {
  if (f.driverTurnsFully || !m.throughLimits || t.leg == 0) {
    return std::fmod(singularsBetween(st, 0, t.rotation), 2) != 0;
  }
  const double dir0 = m.stepDegrees < 0 ? -1 : 1;
  const double ahead = dir0 > 0 ? f.forwardLimit->driverAngle : f.backwardLimit->driverAngle;
  const double behind = dir0 > 0 ? f.backwardLimit->driverAngle : f.forwardLimit->driverAngle;
  double n = singularsBetween(st, 0, ahead);
  n += t.leg == 1 ? singularsBetween(st, t.rotation, ahead)
                  : singularsBetween(st, behind, ahead) + singularsBetween(st, behind, t.rotation);
  return std::fmod(n, 2) != 0;
}

std::optional<std::string> assemblyProblem(const Linkage& k, Driver driver) {
  const Setup st = prepare(k, driver);
  const LinkLengths& len = st.lengths;
  const double scale = st.size;
  if (!(scale > 0) || !std::isfinite(scale)) return "the four pivots are one point";
  auto tooShort = [&](double x) { return !(x > kNoLength * scale); };
  if (tooShort(len.ground)) return "the fixed pivots A0 and B0 are one point";
  if (tooShort(len.crank)) return "the crank A0A1 has no length";
  if (tooShort(len.coupler)) return "the coupler A1B1 has no length";
  if (tooShort(len.rocker)) return "the rocker B0B1 has no length";
  if (!std::isfinite(k.p1.x) || !std::isfinite(k.p1.y)) return "the coupler point is not finite";
  // The driven dyad's two links in line, measured against the linkage's size.
  if (!(std::fabs(firstSideCross(st)) > st.inLineArea)) {
    const DriverGeometry g = driverGeometry(st);
    // A change point's singular position, or a limit: whichever the first position is nearer.
    auto away = [](double rotation) { return std::min(rotation, 2 * std::numbers::pi - rotation); };
    const InLineRotation* touch = nullptr;
    for (const InLineRotation& c : st.limits.touches) {
      if (!touch || away(c.rotation) < away(touch->rotation)) touch = &c;
    }
    bool limitNearer = false;
    for (const InLineRotation& c : st.limits.limits) {
      limitNearer = limitNearer || !touch || away(c.rotation) < away(touch->rotation);
    }
    if (touch && !limitNearer) {
      return std::string("the first position is a singular position of the ") + driverName(driver) +
             " (" +
             (touch->coincident  ? g.touchCoincident
              : touch->stretched ? g.touchStretched
                                 : g.touchFolded) +
             "), where its two forms meet";
    }
    return std::string("the first position is a limit of the ") + driverName(driver) + " (" +
           g.links + " in line), where its two assemblies meet";
  }
  return std::nullopt;
}

double assemblyDiscriminant(const Linkage& linkage, Driver driver, double driverAngle) {
  const Setup st = prepare(linkage, driver);
  const double r = driverAngle * kRadian;
  double sine, cosine;
  portable::sincos(r, sine, cosine);
  return solve(st, cosine, sine, 1).discriminant;
}

}  // namespace torvek::analysis
