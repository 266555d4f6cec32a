// Every design goes through the analysis core: it must assemble at each target on one branch,
// reach the targets in order with its driver turning one way, and the core's own positions give
// its errors and its transmission angle.
#include <algorithm>
#include <cmath>
#include <limits>

#include "synthesis/synthesis.h"

namespace torvek::synthesis {

namespace {

constexpr double kPi = 3.14159265358979323846;

double directionDegrees(Point from, Point to) {
  return std::atan2(to.y - from.y, to.x - from.x) * 180 / kPi;
}

double wrapTurn(double degrees) {  // into [0, 360)
  double d = std::fmod(degrees, 360);
  if (d < 0) d += 360;
  if (d >= 360) d = 0;
  return d;
}

// The driver's travel to each target turning one way, or nothing when that way does not meet
// them in order.
std::optional<std::vector<double>> travelsTurning(const std::vector<double>& rotations,
                                                  bool clockwise, bool directionFree) {
  std::vector<double> travel(rotations.size(), 0);
  for (std::size_t i = 1; i < rotations.size(); ++i) {
    const double r = clockwise ? -rotations[i] : rotations[i];
    travel[i] = directionFree ? wrapTurn(r) : r;
    // A target at the first one's driver angle again, or behind the last, is out of order.
    if (!(travel[i] > travel[i - 1] + 1e-9)) return std::nullopt;
  }
  return travel;
}

}  // namespace

double taskSize(const std::vector<Point>& points) {
  double size = 0;
  for (const Point& p : points) {
    for (const Point& q : points) size = std::max(size, std::hypot(p.x - q.x, p.y - q.y));
  }
  return size > 0 && std::isfinite(size) ? size : 1;
}

int assemblySign(Point drivenFixed, Point driverMoving, Point drivenMoving) {
  const double c = (drivenFixed.x - driverMoving.x) * (drivenMoving.y - driverMoving.y) -
                   (drivenFixed.y - driverMoving.y) * (drivenMoving.x - driverMoving.x);
  return c >= 0 ? 1 : -1;
}

Candidate checkCandidate(const CheckRequest& request) {
  using analysis::Driver;
  Candidate c;
  c.linkage = request.linkage;
  c.driver = request.driver;
  const std::size_t n = std::max(request.rotations.size(), request.places.size());
  c.errors.assign(n, std::numeric_limits<double>::infinity());
  c.error = std::numeric_limits<double>::infinity();
  const Linkage& k = request.linkage;
  const bool crankDrives = request.driver == Driver::Crank;
  for (Point p : {k.a0, k.a1, k.b0, k.b1, k.p1}) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      c.defect = "not a linkage (a pivot at infinity)";
      return c;
    }
  }
  if (const auto problem = analysis::assemblyProblem(k, request.driver)) {
    c.defect = "does not assemble: " + *problem;
    return c;
  }
  const analysis::Facts facts = analysis::linkageFacts(k, request.driver);
  c.driverTurnsFully = facts.driverTurnsFully;
  c.grashof = facts.classification.type;

  std::vector<double> rotations = request.rotations;
  if (rotations.empty()) {
    const Point fixed = crankDrives ? k.a0 : k.b0;
    const Point first = crankDrives ? k.a1 : k.b1;
    for (const PivotPlaces& at : request.places) {
      rotations.push_back(directionDegrees(fixed, crankDrives ? at.a : at.b) -
                          directionDegrees(fixed, first));
    }
  }
  // Turning one way: the way that meets the targets in order (the shorter when both do).
  std::optional<std::vector<double>> travel;
  bool clockwise = false;
  if (request.directionFree) {
    const auto forward = travelsTurning(rotations, false, true);
    const auto backward = travelsTurning(rotations, true, true);
    if (forward && (!backward || forward->back() <= backward->back())) {
      travel = forward;
    } else if (backward) {
      travel = backward;
      clockwise = true;
    }
  } else {
    clockwise = rotations.size() > 1 && rotations.back() < 0;
    travel = travelsTurning(rotations, clockwise, false);
  }
  if (!travel) {
    c.defect = "order defect (the driver does not meet the targets in order turning one way)";
    travel = std::vector<double>(rotations.size());
    for (std::size_t i = 0; i < rotations.size(); ++i) (*travel)[i] = wrapTurn(rotations[i]);
  }
  c.clockwise = clockwise;
  c.driverTravel = *travel;

  // A driver that does not turn fully must not meet its limit before the last target: past it
  // the linkage is on its other branch.
  const auto& ahead = clockwise ? facts.backwardLimit : facts.forwardLimit;
  if (c.defect.empty() && !facts.driverTurnsFully && ahead) {
    for (std::size_t i = 1; i < travel->size(); ++i) {
      if ((*travel)[i] >= std::fabs(ahead->driverAngle)) {
        c.defect = "branch defect (the driver meets its limit before target " +
                   std::to_string(i + 1) + ")";
        break;
      }
    }
  }
  // Each target's own assembly against the first one's.
  if (c.defect.empty() && !request.places.empty()) {
    const Point drivenFixed = crankDrives ? k.b0 : k.a0;
    auto sign = [&](const PivotPlaces& at) {
      return crankDrives ? assemblySign(drivenFixed, at.a, at.b)
                         : assemblySign(drivenFixed, at.b, at.a);
    };
    const int first = sign(request.places.front());
    for (std::size_t i = 1; i < request.places.size(); ++i) {
      if (sign(request.places[i]) != first) {
        c.defect = std::string(facts.classification.condition == analysis::GrashofCondition::Grashof
                                   ? "circuit defect"
                                   : "branch defect") +
                   " (target " + std::to_string(i + 1) + " is in the other assembly)";
        break;
      }
    }
  }

  analysis::Motion motion;
  motion.driver = request.driver;
  const double last = travel->empty() ? 0 : travel->back();
  motion.rangeDegrees = last;
  motion.stepDegrees = (clockwise ? -1 : 1) * std::max(last / 90, 0.05);
  // Through the limits only when a defect already says the motion passes one.
  motion.throughLimits = !c.defect.empty();
  double smallest = 180;
  // The transmission angle over the whole motion for a design that passes; a defective one is
  // only marked, with its angle at the targets.
  if (c.defect.empty()) {
    const analysis::Summary summary =
        analysis::analyseMotion(k, facts, motion, [&](const analysis::Position& p) {
          smallest = std::min(smallest, std::min(p.transmissionAngle, 180 - p.transmissionAngle));
        });
    if (summary.positions > 0) {
      smallest = std::min(
          {smallest, summary.smallestTransmission.angle, 180 - summary.largestTransmission.angle});
    }
  }
  c.error = 0;
  for (std::size_t i = 0; i < travel->size(); ++i) {
    const analysis::Position p = analysis::positionAtTravel(k, facts, motion, (*travel)[i]);
    smallest = std::min(smallest, std::min(p.transmissionAngle, 180 - p.transmissionAngle));
    c.errors[i] = request.error ? request.error(p, i) : 0;
    if (!std::isfinite(c.errors[i])) c.errors[i] = std::numeric_limits<double>::infinity();
    c.error = std::max(c.error, c.errors[i]);
  }
  c.smallestTransmission = smallest;
  return c;
}

void rankCandidates(std::vector<Candidate>& candidates, double size) {
  const double tie = 1e-9 * size;
  std::stable_sort(
      candidates.begin(), candidates.end(), [&](const Candidate& x, const Candidate& y) {
        if (x.defect.empty() != y.defect.empty()) return x.defect.empty();
        if (std::fabs(x.error - y.error) > tie && !(std::isinf(x.error) && std::isinf(y.error))) {
          return x.error < y.error;
        }
        return x.smallestTransmission > y.smallestTransmission;
      });
}

}  // namespace torvek::synthesis
