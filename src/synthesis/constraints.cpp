// The constraints a design is held to: its kind, its transmission angle, its links' lengths and
// where its pivots sit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "synthesis/synthesis.h"

namespace torvek::synthesis {

namespace {

double distance(Point p, Point q) {
  return std::hypot(q.x - p.x, q.y - p.y);
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

}  // namespace

const char* linkageKindName(LinkageKind kind) {
  switch (kind) {
    case LinkageKind::Any:
      return "any";
    case LinkageKind::Crank:
      return "crank";
    case LinkageKind::CrankRocker:
      return "crank-rocker";
    case LinkageKind::DoubleCrank:
      return "double-crank";
  }
  return "any";
}

Point couplerFramePoint(const Linkage& k) {
  const double dx = k.b1.x - k.a1.x, dy = k.b1.y - k.a1.y;
  const double length = std::hypot(dx, dy);
  if (length == 0) return {k.p1.x - k.a1.x, k.p1.y - k.a1.y};
  const double ux = dx / length, uy = dy / length;
  const double px = k.p1.x - k.a1.x, py = k.p1.y - k.a1.y;
  return {px * ux + py * uy, -px * uy + py * ux};
}

std::string brokenConstraint(const Candidate& c, const Constraints& constraints) {
  const Linkage& k = c.linkage;
  const double ground = distance(k.a0, k.b0), crank = distance(k.a0, k.a1),
               coupler = distance(k.a1, k.b1), rocker = distance(k.b0, k.b1);
  const double driver = c.driver == analysis::Driver::Rocker ? rocker : crank;
  const double shortest = std::min({ground, crank, coupler, rocker});
  const double longest = std::max({ground, crank, coupler, rocker});
  const bool grashof = shortest + longest <= ground + crank + coupler + rocker - shortest - longest;
  switch (constraints.kind) {
    case LinkageKind::Any:
      break;
    case LinkageKind::Crank:
      if (!c.driverTurnsFully) return "the driver does not turn fully";
      break;
    case LinkageKind::CrankRocker:
      if (!grashof || driver != shortest || ground == shortest) return "not a crank-rocker";
      break;
    case LinkageKind::DoubleCrank:
      if (!grashof || ground != shortest) return "not a double-crank";
      break;
  }
  if (constraints.minTransmissionDegrees &&
      c.smallestTransmission < *constraints.minTransmissionDegrees) {
    return "transmission angle " + number(c.smallestTransmission) + " below " +
           number(*constraints.minTransmissionDegrees);
  }
  for (const double length : {ground, crank, coupler, rocker}) {
    if ((constraints.minLength && length < *constraints.minLength) ||
        (constraints.maxLength && length > *constraints.maxLength)) {
      return "a link of " + number(length) + " outside the length range";
    }
  }
  if (constraints.maxRatio && (shortest == 0 || longest / shortest > *constraints.maxRatio)) {
    return "link ratio " + number(shortest == 0 ? INFINITY : longest / shortest) + " above " +
           number(*constraints.maxRatio);
  }
  if (constraints.fixedRegion &&
      (!constraints.fixedRegion->contains(k.a0) || !constraints.fixedRegion->contains(k.b0))) {
    return "a fixed pivot outside the fixed region";
  }
  if (constraints.couplerRegion && !constraints.couplerRegion->contains(couplerFramePoint(k))) {
    return "the coupler point outside the coupler region";
  }
  return {};
}

}  // namespace torvek::synthesis
