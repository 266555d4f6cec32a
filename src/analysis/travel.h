// A travel along the motion: the driver's rotation there, the leg of the circuit, the assembly
// and form of the driven dyad, and the position placed on that branch; the motion's steps.
// Inline: the motion's hot path.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "analysis/analysis.h"
#include "analysis/placing.h"
#include "analysis/rates.h"
#include "analysis/setup.h"
#include "analysis/tolerances.h"

namespace torvek::analysis {

struct Travel {
  double rotation;   // degrees from the first position
  double side;       // +1 the first position's assembly
  double direction;  // +1 the driver turns counter-clockwise here
  int leg = 0;       // round a circuit through the limits: 0 out, 1 back, 2 home
};

[[gnu::always_inline]] inline Travel travelState(const Facts& f, const Motion& m, double travel) {
  const double dir0 = m.stepDegrees < 0 ? -1 : 1;
  if (f.driverTurnsFully || !m.throughLimits) return {dir0 * travel, 1, dir0};
  // Round the circuit: to the limit ahead on the first assembly, back to the other limit on
  // the second, and on to the start on the first again.
  const double ahead = dir0 > 0 ? f.forwardLimit->driverAngle : f.backwardLimit->driverAngle;
  const double behind = dir0 > 0 ? f.backwardLimit->driverAngle : f.forwardLimit->driverAngle;
  const double span = std::fabs(ahead - behind);
  const double t = travel < f.circuitDegrees ? travel : std::fmod(travel, f.circuitDegrees);
  const double toAhead = std::fabs(ahead);
  if (t <= toAhead) return {dir0 * t, 1, dir0, 0};
  if (t <= toAhead + span) return {ahead - dir0 * (t - toAhead), -1, -dir0, 1};
  return {behind + dir0 * (t - toAhead - span), 1, dir0, 2};
}

// Whether an odd number of singular positions has been passed on the way to this travel (out
// of line, as only change-point linkages ask it; pure and noexcept for the step around it).
[[gnu::pure]] bool oddSingularsPassed(const Setup& st, const Facts& f, const Motion& m,
                                      const Travel& t) noexcept;

// The driven dyad's side and the branch at a travel: the limits passed change the assembly;
// the singular positions passed change the side that keeps the form (or, with
// otherFormAtSingular, the form itself).
struct Branch {
  Travel travel;
  double side;
  int branch;
};

[[gnu::always_inline]] inline Branch branchAt(const Setup& st, const Facts& f, const Motion& m,
                                              double travel) {
  const Travel t = travelState(f, m, travel);
  const double flips = !st.singulars.empty() && oddSingularsPassed(st, f, m, t) ? -1.0 : 1.0;
  const bool hold = !m.otherFormAtSingular;
  Branch b{t, st.side * t.side * (hold ? flips : 1.0),
           static_cast<int>(t.side * (hold ? 1 : flips))};
  // A step that lands on a limit (to rounding) is placed there exactly, where both assemblies
  // meet: the discriminant's rounding would otherwise open the dyad by its square root.
  if (!f.driverTurnsFully && m.throughLimits) {
    for (const Limit* l : {&*f.forwardLimit, &*f.backwardLimit}) {
      if (std::fabs(t.rotation - l->driverAngle) <= kAtLimit * std::fabs(l->driverAngle)) {
        b.side = 0;
      }
    }
  }
  return b;
}

// The position at a travel on its branch, without its rates.
inline Position placeOn(const Setup& st, const Branch& b, double travel) {
  Position p =
      travel == 0 ? placeFirst(st) : place(st, b.travel.rotation, b.side, b.travel.direction);
  p.travel = travel;
  p.branch = b.branch;
  return p;
}

// The position at a travel without its rates, for the searches.
inline Position placeAt(const Setup& st, const Facts& f, const Motion& m, double travel) {
  return placeOn(st, branchAt(st, f, m, travel), travel);
}

inline Position atTravel(const Setup& st, const Facts& f, const Motion& m, double travel) {
  const Branch b = branchAt(st, f, m, travel);
  Position p = placeOn(st, b, travel);
  fillRates(p, st, m.speed * b.travel.direction, m.acceleration * b.travel.direction);
  return p;
}

inline double motionRange(const Facts& f, const Motion& m) {
  return m.wholeCircuit ? f.circuitDegrees : std::fabs(m.rangeDegrees);
}

// Whole steps in the range, forgiving the rounding of a quotient that should be whole.
inline std::int64_t wholeSteps(double range, double step) {
  const double q = range / std::fabs(step);
  const double n = std::floor(q + kWholeSteps);
  return n > 9e18 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(n);
}

inline bool closesCircuit(const Facts& f, const Motion& m) {
  if (!m.wholeCircuit) return false;
  const double range = motionRange(f, m);
  const std::int64_t n = wholeSteps(range, m.stepDegrees);
  return std::fabs(static_cast<double>(n) * std::fabs(m.stepDegrees) - range) > kCircuitEnd * range;
}

}  // namespace torvek::analysis
