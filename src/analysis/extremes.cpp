// The extremes of a run: each sampled extreme refined between the positions beside it, by a
// golden-section search of its value and a bisection of its rate's sign change.
#include "analysis/extremes.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "analysis/circuit.h"
#include "analysis/geometry.h"
#include "analysis/placing.h"
#include "analysis/tolerances.h"
#include "analysis/travel.h"

namespace torvek::analysis {

namespace {

// A quantity along the motion whose extremes are sought: its value at a position and the rate
// whose sign change marks a smooth extreme (NaN where unknown).
struct Quantity {
  double (*value)(const Position&, double reference);
  double (*rate)(const Position&);
};

// Golden-section search of an extreme between two travels, then bisection of its rate's sign
// change, then the two ends; ties keep the earlier place.
Position refine(const Setup& st, const Facts& f, const Motion& m, const Quantity& q,
                double reference, double lo, double hi, bool largest) {
  const double start = lo, end = hi;
  const double g = (std::sqrt(5.0) - 1) / 2;
  auto value = [&](const Position& p) {
    const double v = q.value(p, reference);
    return largest ? -v : v;
  };
  auto at = [&](double t) { return value(placeAt(st, f, m, t)); };
  double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  double f1 = at(x1), f2 = at(x2);
  for (int n = 0; n < 200 && hi - lo > kSearchWidth * std::max(1.0, std::fabs(hi)); ++n) {
    if (f1 <= f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - g * (hi - lo);
      f1 = at(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + g * (hi - lo);
      f2 = at(x2);
    }
  }
  Position best = placeAt(st, f, m, (lo + hi) / 2);
  // Comparing values finds a smooth extreme's place only to the square root of the rounding;
  // there the rate changes sign, which bisection finds to full precision. (At a kink, where a
  // transmission angle passes 0 or 180, the search above stands.)
  Motion unit = m;
  unit.speed = 1;
  unit.acceleration = 0;
  auto rate = [&](double t) { return q.rate(atTravel(st, f, unit, t)); };
  double a = start, b = end;
  double ra = rate(a);
  const double rb = rate(b);
  if (std::isfinite(ra) && std::isfinite(rb) && (ra < 0) != (rb < 0)) {
    for (int n = 0; n < 200 && b - a > 0; ++n) {
      const double mid = (a + b) / 2;
      if (mid <= a || mid >= b) break;
      const double rm = rate(mid);
      if (!std::isfinite(rm)) break;
      if ((rm < 0) == (ra < 0)) {
        a = mid;
        ra = rm;
      } else {
        b = mid;
      }
    }
    const Position p = placeAt(st, f, m, (a + b) / 2);
    if (value(p) <= value(best) + kAngleTie) best = p;
  }
  // An extreme at a position itself (the first one, often) is named there, the earlier end
  // first.
  for (double t : {end, start}) {
    const Position p = placeAt(st, f, m, t);
    if (value(p) <= value(best) + kAngleTie) best = p;
  }
  return best;
}

const Quantity kTransmission = {
    [](const Position& p, double) { return p.transmissionAngle; },
    [](const Position& p) { return p.rockerVelocity - p.couplerVelocity; }};

// The followers' rotations from the first position, unwrapped against a reference direction.
const Quantity kFollowerAngle[3] = {
    {[](const Position& p, double r) { return r + angleStep(p.crankAngle, r); },
     [](const Position& p) { return p.crankVelocity; }},
    {[](const Position& p, double r) { return r + angleStep(p.couplerAngle, r); },
     [](const Position& p) { return p.couplerVelocity; }},
    {[](const Position& p, double r) { return r + angleStep(p.rockerAngle, r); },
     [](const Position& p) { return p.rockerVelocity; }}};

// The best of the refined sampled extremes, the earlier on a tie, and its value.
struct Refined {
  Position position;
  double value = 0;
};

Refined bestRefined(const Setup& st, const Facts& f, const Motion& m, const Quantity& q,
                    const ExtremeSampler& sampler) {
  const bool largest = sampler.largest();
  std::optional<Refined> best;
  for (const ExtremeSampler::Bracket& b : sampler.brackets()) {
    const double reference = largest ? -b.value : b.value;
    const Position p = refine(st, f, m, q, reference, b.before, b.after, largest);
    const double v = q.value(p, reference);
    if (!best || (largest ? v > best->value + kAngleTie : v < best->value - kAngleTie)) {
      best = Refined{p, v};
    }
  }
  return *best;
}

Extreme extremeOf(const Position& p, double angle) {
  return {angle, p.travel, p.driverAngle};
}

const char* linkName(int link) {
  return link == 0 ? "crank" : link == 1 ? "coupler" : "rocker";
}

}  // namespace

void transmissionExtremes(const Setup& st, const Facts& f, const Motion& m,
                          const Tracking& tracking, Extreme& smallest, Extreme& largest) {
  const Position low = bestRefined(st, f, m, kTransmission, tracking.lowTransmission).position;
  const Position high = bestRefined(st, f, m, kTransmission, tracking.highTransmission).position;
  smallest = extremeOf(low, low.transmissionAngle);
  largest = extremeOf(high, high.transmissionAngle);
  limitTransmissions(st, f, m, tracking.lastTravel, smallest, largest);
}

double worstDeviation(const Extreme& smallest, const Extreme& largest) {
  return std::max(std::fabs(smallest.angle - 90), std::fabs(largest.angle - 90));
}

FollowerExtremes followerExtremes(const Setup& st, const Facts& f, const Motion& m,
                                  const Tracking& tracking, int link) {
  const Refined low = bestRefined(st, f, m, kFollowerAngle[link], tracking.lowFollower[link]);
  const Refined high = bestRefined(st, f, m, kFollowerAngle[link], tracking.highFollower[link]);
  FollowerExtremes e;
  e.link = linkName(link);
  e.smallest = extremeOf(low.position, linkAngle(low.position, link));
  e.largest = extremeOf(high.position, linkAngle(high.position, link));
  e.swingDegrees = high.value - low.value;
  return e;
}

}  // namespace torvek::analysis
