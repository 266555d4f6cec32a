// One step of a motion sweep: angle, position, instant centre and coupler point.
#include "kinematics/sweep_step.h"

#include <cmath>
#include <limits>

#include "base/fatal_error.h"
#include "base/numbers.h"
#include "kinematics/instant_centre.h"
#include "kinematics/settled_rounding.h"

namespace torvek {

namespace {

// N as a count. Beyond 2^62 (far more steps than a sweep can ever run) it is capped, so that
// the conversion stays defined for any float.
std::int64_t wholeCount(float n) {
  constexpr Extended kLargest{0x1p62};
  return wide(n) >= kLargest ? std::numeric_limits<std::int64_t>::max()
                             : static_cast<std::int64_t>(n);
}

}  // namespace

float sweepStepCount(const MotionRange& range) {
  if (range.angleIncrement == 0) {
    throw FatalError{range.displacementAngle == 0 ? fatalmessage::kOverflow
                                                  : fatalmessage::kDivisionByZero};
  }
  return storeFloat(
      ext::floor(ext::fabs(wide(range.displacementAngle) / wide(range.angleIncrement))) + 1);
}

SweepPlan planSweep(const LinkageData& data, const MotionRange& range) {
  SweepPlan plan;
  // The sign of the increment gives the direction; the displacement's sign plays no part.
  plan.stepCount = sweepStepCount(range);
  plan.positionCount = wholeCount(plan.stepCount);
  plan.dTheta = storeFloat(wide(range.angleIncrement) * wide(kDegree));
  plan.links = prepareLinkVectors(data);
  plan.withPoint = answerIsYes(data.couplerCurveAnswer);
  return plan;
}

bool stepInRange(const SweepPlan& plan, std::int64_t step) {
  // The step is counted in an integer, so that ranges of more than 2^24 steps still advance;
  // below 2^53 it is exact in a double, as in extended.
  if (step < (std::int64_t{1} << 53)) {
    return static_cast<double>(step) <= static_cast<double>(plan.stepCount);
  }
  return static_cast<Extended>(step) <= wide(plan.stepCount);
}

SweepStep solveSweepStep(const SweepPlan& plan, const LinkageData& data, std::int64_t step,
                         float& previousCrankAngle) {
  SweepStep result;
  result.step = step;
  // Below 2^29 steps the product of the count and the float is exact in a double, as it is in
  // extended, so both round to the same float.
  const std::int64_t turns = step - 1;
  result.theta =
      turns < (std::int64_t{1} << 29)
          ? storeChecked(static_cast<double>(turns) * double{plan.dTheta}, 0,
                         [&] { return static_cast<Extended>(turns) * wide(plan.dTheta); })
          : storeFloat(static_cast<Extended>(turns) * wide(plan.dTheta));
  // Recomputed from the radians, so the table shows what was solved (29.999998, not 30): a
  // quotient, one rounding in extended; the estimate multiplies by the degree factor's
  // reciprocal, itself rounded once, within 2^-52 of it.
  constexpr double kPerDegree = 1.0 / double{kDegree};
  const double degrees = double{result.theta} * kPerDegree;
  result.position.THETA = storeChecked(degrees, std::fabs(degrees) * 0x1p-49,
                                       [&] { return wide(result.theta) / wide(kDegree); });

  const PositionSolution solution =
      solvePosition(result.theta, data, plan.links, previousCrankAngle);
  if (!solution.assembled) return result;
  result.assembled = true;

  LinkagePosition& p = result.position;
  p.AX = solution.AX;
  p.AY = solution.AY;
  p.BX = solution.BX;
  p.BY = solution.BY;
  const PlanePoint centre = instantCentre(data, solution);
  p.CX = centre.x;
  p.CY = centre.y;
  if (plan.withPoint) {
    const PlanePoint point = couplerPoint(data, solution);
    p.PX = point.x;
    p.PY = point.y;
    p.hasCouplerPoint = true;
  }
  return result;
}

}  // namespace torvek
