// The parts of a run of the motion that every way of running it shares: which positions it
// has and where it stops at a limit, what is known before the first position, and the summary
// made from what was tracked.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "analysis/analysis.h"
#include "analysis/circuit.h"
#include "analysis/setup.h"
#include "analysis/tracking.h"
#include "analysis/travel.h"

namespace torvek::analysis {

// The steps of a motion: positions 0 .. last, each at its travel, and the first one (if any)
// at or past the limit ahead, where a motion that does not go through its limits stops.
struct StepPlan {
  StepPlan(const Facts& f, const Motion& m)
      : range(motionRange(f, m)),
        step(std::fabs(m.stepDegrees)),
        steps(wholeSteps(range, m.stepDegrees)),
        last(steps + (closesCircuit(f, m) ? 1 : 0)),
        sign(m.stepDegrees < 0 ? -1 : 1) {
    const std::optional<Limit>& ahead = m.stepDegrees < 0 ? f.backwardLimit : f.forwardLimit;
    stopsAtLimit = !m.throughLimits && ahead.has_value();
    if (stopsAtLimit) limitAngle = ahead->driverAngle;
  }
  double travelAt(std::int64_t n) const {
    return n > steps ? range : static_cast<double>(n) * step;
  }
  // The first position is always given: it was accepted, however near a limit.
  bool stopsAt(std::int64_t n) const {
    return stopsAtLimit && n > 0 && travelAt(n) >= std::fabs(limitAngle);
  }
  Stop stopAt(std::int64_t n) const { return Stop{n, sign * travelAt(n), limitAngle}; }
  // The first position where the motion stops, else last + 1.
  std::int64_t end() const;

  double range, step;
  std::int64_t steps, last;
  double sign;
  bool stopsAtLimit = false;
  double limitAngle = 0;
};

// What a run knows before its first position: the setup, which followers rock (tracked), and
// the circuit sampled where it has no closed form.
struct MotionRun {
  MotionRun(const Linkage& linkage, const Facts& f, const Motion& m);
  Setup st;
  std::optional<ClosedCircuit> closed;
  Motion circuit;
  Tracking round;
  Tracking tracking;  // its followers set, to be given every position in order
};

// The summary of a run whose tracking has had every position up to the stop.
Summary endMotion(MotionRun& run, const Facts& f, const Motion& m, std::optional<Stop> stop);

}  // namespace torvek::analysis
