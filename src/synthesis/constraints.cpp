// The constraints a design is held to: its kind, its transmission angle, its links' lengths and
// where its pivots sit.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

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
  // Over the motion through the targets, and over the whole turn of a driver that turns fully.
  const double transmission = c.driverTurnsFully
                                  ? std::min(c.smallestTransmission, c.wholeTurnTransmission)
                                  : c.smallestTransmission;
  if (constraints.minTransmissionDegrees && transmission < *constraints.minTransmissionDegrees) {
    return "transmission angle " + number(transmission) + " below " +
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

double linkRatio(const Linkage& k) {
  const double lengths[] = {distance(k.a0, k.b0), distance(k.a0, k.a1), distance(k.a1, k.b1),
                            distance(k.b0, k.b1)};
  const double shortest = *std::min_element(std::begin(lengths), std::end(lengths));
  const double longest = *std::max_element(std::begin(lengths), std::end(lengths));
  return shortest > 0 ? longest / shortest : INFINITY;
}

namespace {

using Complex = std::complex<double>;

Complex complexOf(Point p) {
  return {p.x, p.y};
}

Point pointOf(Complex z) {
  return {z.real(), z.imag()};
}

// The cognate that keeps the fixed pivot `keptFixed` (whose moving pivot is `keptMoving`): its
// crank stays parallel to the coupler's side from `keptMoving` to P, its third fixed pivot makes
// with the two given ones a triangle like the coupler's.
Linkage cognateKeeping(Complex keptFixed, Complex keptMoving, Complex otherFixed,
                       Complex otherMoving, Complex p) {
  const Complex z = (p - keptMoving) / (otherMoving - keptMoving);
  const Complex third = keptFixed + z * (otherFixed - keptFixed);
  const Complex crankPin = keptFixed + (p - keptMoving);
  const Complex rockerPin = crankPin + z * (p - crankPin);
  Linkage cognate;
  cognate.a0 = pointOf(keptFixed);
  cognate.a1 = pointOf(crankPin);
  cognate.b0 = pointOf(third);
  cognate.b1 = pointOf(rockerPin);
  cognate.p1 = pointOf(p);
  return cognate;
}

bool near(Point p, Point q, double tolerance) {
  return distance(p, q) <= tolerance;
}

// One linkage, its two sides perhaps named the other way round.
bool sameLinkage(const Linkage& x, const Linkage& y, double tolerance) {
  if (!near(x.p1, y.p1, tolerance)) return false;
  return (near(x.a0, y.a0, tolerance) && near(x.a1, y.a1, tolerance) &&
          near(x.b0, y.b0, tolerance) && near(x.b1, y.b1, tolerance)) ||
         (near(x.a0, y.b0, tolerance) && near(x.a1, y.b1, tolerance) &&
          near(x.b0, y.a0, tolerance) && near(x.b1, y.a1, tolerance));
}

// A path design whose coupler point sits on a moving pivot draws only a circle about a fixed
// pivot.
bool trivialPath(const Linkage& k, double size) {
  return near(k.p1, k.a1, 1e-9 * size) || near(k.p1, k.b1, 1e-9 * size);
}

}  // namespace

std::vector<Linkage> cognatesOf(const Linkage& k) {
  const Complex a0 = complexOf(k.a0), a1 = complexOf(k.a1), b0 = complexOf(k.b0),
                b1 = complexOf(k.b1), p = complexOf(k.p1);
  if (std::abs(b1 - a1) == 0) return {};
  return {cognateKeeping(a0, a1, b0, b1, p), cognateKeeping(b0, b1, a0, a1, p)};
}

void rankDesigns(std::vector<Candidate>& candidates, double size, const Constraints& constraints,
                 Task task) {
  if (task == Task::Path) {
    std::erase_if(candidates, [&](const Candidate& c) { return trivialPath(c.linkage, size); });
  }
  if (constraints.any()) {
    for (Candidate& c : candidates) {
      if (!c.defect.empty()) continue;
      const std::string broken = brokenConstraint(c, constraints);
      if (!broken.empty()) c.defect = "outside the constraints (" + broken + ")";
    }
  }
  rankCandidates(candidates, size);
  // One linkage found twice is kept once, where it ranks best.
  const double same = 1e-6 * size;
  std::vector<Candidate> kept;
  for (Candidate& c : candidates) {
    const bool known = std::any_of(kept.begin(), kept.end(), [&](const Candidate& k) {
      return sameLinkage(k.linkage, c.linkage, same);
    });
    if (!known) kept.push_back(std::move(c));
  }
  candidates = std::move(kept);
  if (task != Task::Path) return;
  // A cognate draws the same coupler curve: named after the design above it that it is one of
  // (shown whenever it is).
  for (std::size_t j = 1; j < candidates.size(); ++j) {
    for (std::size_t i = 0; i < j; ++i) {
      if (!candidates[i].defect.empty() && candidates[j].defect.empty()) continue;
      const std::vector<Linkage> cognates = cognatesOf(candidates[i].linkage);
      if (std::any_of(cognates.begin(), cognates.end(), [&](const Linkage& k) {
            return sameLinkage(k, candidates[j].linkage, same);
          })) {
        candidates[j].origin += "; a cognate of a design above (the same coupler curve)";
        break;
      }
    }
  }
}

}  // namespace torvek::synthesis
