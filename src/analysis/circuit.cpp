// The circuit in closed form. Which links turn fully against the ground follows from
// Grashof's condition alone: the shortest link turns fully against every other one, so a
// moving link turns fully when it or the ground is the shortest, and in a non-Grashof linkage
// none does. The transmission angle at B is the angle of the triangle A B B0 opposite the
// diagonal d = |A - B0|, and grows with d; d depends on the crank's direction alone, least
// with the crank pointing at B0 and largest pointing away from it. Round a circuit the
// transmission angle is therefore at its extremes where the crank points along the ground
// line, or at a limit of the crank, where coupler and rocker lie in line (0 or 180 degrees).
#include "analysis/circuit.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "analysis/geometry.h"
#include "analysis/placing.h"
#include "analysis/tolerances.h"
#include "analysis/travel.h"
#include "base/portable_math.h"

namespace torvek::analysis {

namespace {

// Whether link 0 (crank), 1 (coupler) or 2 (rocker) turns fully against the ground.
bool turnsFully(const Classification& c, int link) {
  if (c.condition != GrashofCondition::Grashof) return false;
  const char* names[3] = {"crank", "coupler", "rocker"};
  return c.shortestLink == "ground" || c.shortestLink == names[link];
}

// The travels round a crank's circuit at which the crank has turned `rotation` radians
// ([0, 2 pi)) from the first position: the first time it gets there, or none when it
// cannot (between the limits of a crank that rocks).
std::optional<double> firstTravelAt(const Facts& f, double dir0, double rotation) {
  double degrees = rotation / kRadian;
  if (f.driverTurnsFully) {
    // Counter-clockwise the rotation itself; clockwise the rest of the turn.
    double travel = dir0 > 0 ? degrees : 360 - degrees;
    if (travel >= 360) travel -= 360;
    return travel;
  }
  const double ahead = dir0 > 0 ? f.forwardLimit->driverAngle : f.backwardLimit->driverAngle;
  const double behind = dir0 > 0 ? f.backwardLimit->driverAngle : f.forwardLimit->driverAngle;
  // The rotation on the way out (0 to the limit ahead), else on the way back past the start.
  for (double r : {degrees, degrees - 360}) {
    if (dir0 * r >= 0 && dir0 * r <= dir0 * ahead) return dir0 * r;
  }
  for (double r : {degrees, degrees - 360}) {
    if (dir0 * r < 0 && dir0 * r >= dir0 * behind) return std::fabs(ahead) + std::fabs(ahead - r);
  }
  return std::nullopt;
}

}  // namespace

void limitTransmissions(const Setup& st, const Facts& f, const Motion& m, double lastTravel,
                        Extreme& smallest, Extreme& largest) {
  if (!m.throughLimits || f.driverTurnsFully) return;
  const Limit& first = m.stepDegrees < 0 ? *f.backwardLimit : *f.forwardLimit;
  const Limit& second = m.stepDegrees < 0 ? *f.forwardLimit : *f.backwardLimit;
  const double toFirst = std::fabs(first.driverAngle);
  const double toSecond = toFirst + std::fabs(first.driverAngle - second.driverAngle);
  for (auto [limit, travel] : {std::pair{&first, toFirst}, std::pair{&second, toSecond}}) {
    if (travel > lastTravel) continue;
    const Position p = place(st, limit->driverAngle, 0);
    if (p.transmissionAngle < smallest.angle - kAngleTie) {
      smallest = {p.transmissionAngle, travel, limit->driverAngle};
    }
    if (p.transmissionAngle > largest.angle + kAngleTie) {
      largest = {p.transmissionAngle, travel, limit->driverAngle};
    }
  }
}

std::optional<ClosedCircuit> closedCircuit(const Setup& st, const Facts& f, const Motion& m) {
  const Classification& c = f.classification;
  if (c.condition == GrashofCondition::ChangePoint || !st.singulars.empty()) return std::nullopt;
  ClosedCircuit out;
  const int driven = st.driver == Driver::Crank ? 0 : st.driver == Driver::Coupler ? 1 : 2;
  for (int link = 0; link < 3; ++link) out.rocks[link] = link != driven && !turnsFully(c, link);
  if (st.driver != Driver::Crank) return out;

  // The crank driven round its circuit: the candidates in order of travel, the first position
  // first, then where the crank points at B0 (d least) and away from it (d largest).
  Motion circuit = m;
  circuit.throughLimits = true;
  circuit.wholeCircuit = true;
  const double dir0 = m.stepDegrees < 0 ? -1 : 1;
  const Linkage& k = st.linkage;
  const double gamma = portable::atan2(k.b0.y - k.a0.y, k.b0.x - k.a0.x);
  const double psi0 = st.limits.psi0;
  std::vector<Position> low{placeFirst(st)}, high{placeFirst(st)};
  low[0].travel = high[0].travel = 0;
  if (const auto t = firstTravelAt(f, dir0, wrapToTurn(gamma - psi0))) {
    low.push_back(placeAt(st, f, circuit, *t));
  }
  if (const auto t = firstTravelAt(f, dir0, wrapToTurn(gamma + std::numbers::pi - psi0))) {
    high.push_back(placeAt(st, f, circuit, *t));
  }
  // Ties keep the earlier place, as the sampled search does.
  auto best = [](const std::vector<Position>& list, bool largest) {
    const Position* b = &list[0];
    for (const Position& p : list) {
      const double d = p.transmissionAngle - b->transmissionAngle;
      if (largest ? d > kAngleTie : d < -kAngleTie) b = &p;
    }
    return Extreme{b->transmissionAngle, b->travel, b->driverAngle};
  };
  out.smallest = best(low, false);
  out.largest = best(high, true);
  limitTransmissions(st, f, circuit, f.circuitDegrees, out.smallest, out.largest);
  out.transmissionKnown = true;
  return out;
}

}  // namespace torvek::analysis
