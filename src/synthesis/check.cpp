// Every design goes through the analysis core: it must assemble at each target on one branch,
// reach the targets in order with its driver turning one way, and the core's own positions give
// its errors and its transmission angle.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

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

namespace {

// A transmission angle this close to 0 (degrees) is a dead point: the coupler and the rocker in
// line, where the motion is refined to the thousandth of a degree of travel.
constexpr double kDeadPoint = 1e-6;

double lengthOf(Point p, Point q) {
  return std::hypot(q.x - p.x, q.y - p.y);
}

// The sign of the turn from `before` through `joint` to `after` (+1 or -1).
int turnSign(Point before, Point joint, Point after) {
  return assemblySign(after, joint, before);
}

// Where each target lies. A Grashof linkage has two circuits, told apart by the turn at a joint
// that no link turns fully about (the joints of its shortest link are the ones that do);
// along a circuit a driver that rocks meets its limits, and the driven dyad's assembly tells
// the branch between them.
struct TargetPlaces {
  std::vector<int> circuit, branch;
};

TargetPlaces placesOfTargets(const Linkage& k, const analysis::Facts& facts, bool crankDrives,
                             const std::vector<PivotPlaces>& places) {
  const double ground = lengthOf(k.a0, k.b0), crank = lengthOf(k.a0, k.a1),
               coupler = lengthOf(k.a1, k.b1), rocker = lengthOf(k.b0, k.b1);
  const double shortest = std::min({ground, crank, coupler, rocker});
  const bool grashof = facts.classification.condition == analysis::GrashofCondition::Grashof;
  TargetPlaces out;
  for (const PivotPlaces& at : places) {
    int circuit = 0;
    if (grashof) {
      if (rocker == shortest) {
        circuit = turnSign(k.a0, at.a, at.b);  // at A1
      } else if (coupler == shortest) {
        circuit = turnSign(k.b0, k.a0, at.a);  // at A0
      } else {
        circuit = turnSign(at.a, at.b, k.b0);  // at B1 (the crank or the ground shortest)
      }
    }
    out.circuit.push_back(circuit);
    out.branch.push_back(crankDrives ? assemblySign(k.b0, at.a, at.b)
                                     : assemblySign(k.a0, at.b, at.a));
  }
  return out;
}

// The defect of targets that do not all lie on the first one's circuit and branch, named by
// its cause, or empty.
std::string placeDefect(const TargetPlaces& at) {
  for (std::size_t i = 1; i < at.circuit.size(); ++i) {
    if (at.circuit[i] != at.circuit[0]) {
      return "circuit defect (target " + std::to_string(i + 1) + " is on the other circuit)";
    }
  }
  for (std::size_t i = 1; i < at.branch.size(); ++i) {
    if (at.branch[i] != at.branch[0]) {
      return "branch defect (target " + std::to_string(i + 1) + " is on the other branch)";
    }
  }
  return {};
}

// The driver's rotations to targets on its branch: a driver that rocks stays between its two
// limits, so each rotation is the one of that range, and the direction is the one they grow in.
std::vector<double> rotationsWithinLimits(std::vector<double> rotations,
                                          const analysis::Limit& backward) {
  const double from = -std::fabs(backward.driverAngle);
  for (double& r : rotations) r = from + wrapTurn(r - from);
  return rotations;
}

// Where along the motion the transmission angle is at a dead point, named by the targets it lies
// between, or empty.
std::string deadPointDefect(const analysis::Summary& summary, const std::vector<double>& travel) {
  const analysis::Extreme& small = summary.smallestTransmission;
  const analysis::Extreme& large = summary.largestTransmission;
  std::optional<double> at;
  if (small.angle < kDeadPoint) at = small.travel;
  if (180 - large.angle < kDeadPoint && (!at || 180 - large.angle < small.angle)) {
    at = large.travel;
  }
  if (!at) return {};
  for (std::size_t i = 0; i < travel.size(); ++i) {
    if (std::fabs(travel[i] - *at) <= 1e-9) {
      return "dead point defect (at target " + std::to_string(i + 1) + ")";
    }
  }
  std::size_t j = 1;
  while (j + 1 < travel.size() && travel[j] < *at) ++j;
  return "dead point defect (between targets " + std::to_string(j) + " and " +
         std::to_string(j + 1) + ")";
}

}  // namespace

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
  bool directionFree = request.directionFree;
  // Where each target lies, when the task says: a target on another circuit or branch is that
  // defect, whatever order the driver would meet it in.
  if (!request.places.empty()) {
    c.defect = placeDefect(placesOfTargets(k, facts, crankDrives, request.places));
  }
  if (rotations.empty()) {
    const Point fixed = crankDrives ? k.a0 : k.b0;
    const Point first = crankDrives ? k.a1 : k.b1;
    for (const PivotPlaces& at : request.places) {
      rotations.push_back(directionDegrees(fixed, crankDrives ? at.a : at.b) -
                          directionDegrees(fixed, first));
    }
    // On one branch, the targets of a rocking driver lie between its limits: the order is
    // theirs there.
    if (c.defect.empty() && !facts.driverTurnsFully && facts.backwardLimit && directionFree) {
      rotations = rotationsWithinLimits(rotations, *facts.backwardLimit);
      directionFree = false;
    }
  }
  // Turning one way: the way that meets the targets in order (the shorter when both do).
  std::optional<std::vector<double>> travel;
  bool clockwise = false;
  if (directionFree) {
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
    if (c.defect.empty()) {
      c.defect = "order defect (the driver does not meet the targets in order turning one way)";
    }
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

  analysis::Motion motion;
  motion.driver = request.driver;
  const double last = travel->empty() ? 0 : travel->back();
  motion.rangeDegrees = last;
  motion.stepDegrees = (clockwise ? -1 : 1) * std::max(last / 90, 0.05);
  // Through the limits only when a defect already says the motion passes one.
  motion.throughLimits = !c.defect.empty();
  double smallest = 180;
  double wholeTurn = 180;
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
      wholeTurn = std::min(summary.circuitSmallestTransmission.angle,
                           180 - summary.circuitLargestTransmission.angle);
      c.defect = deadPointDefect(summary, *travel);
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
  c.wholeTurnTransmission = facts.driverTurnsFully ? std::min(smallest, wholeTurn) : smallest;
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
        if (std::fabs(x.smallestTransmission - y.smallestTransmission) > 1e-9) {
          return x.smallestTransmission > y.smallestTransmission;
        }
        return linkRatio(x.linkage) < linkRatio(y.linkage);
      });
}

}  // namespace torvek::synthesis
