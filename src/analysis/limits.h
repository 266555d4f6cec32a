// Where the driver stops (the limits) and where the driven dyad folds without stopping it (a
// change point's singular positions), and the side of a singular position a rotation is on.
#pragma once

#include <vector>

#include "analysis/analysis.h"

namespace torvek::analysis {

struct Setup;

// Which way the driver's pivot reaches the dyad's other centre: limits (the dyad in line, the
// driver stops) and touches (a change point's singular positions, the driver goes on).
struct DriverGeometry {
  Point pivot, arm, centre;
  double r0, r1;
  const char* links;
  const char* stretchedText;
  const char* foldedText;
  const char* touchStretched;  // the singular positions, all four pivots in line
  const char* touchFolded;
  const char* touchCoincident;  // the dyad's two centres one point
};

// A rotation of the driver from the first position at which the driven dyad lies in line.
struct InLineRotation {
  double rotation;  // radians, [0, 2 pi)
  bool stretched;
  bool coincident = false;  // (touches) the dyad's centres meet there
};

struct DriverLimits {
  std::vector<InLineRotation> limits;   // none when the driver turns fully
  std::vector<InLineRotation> touches;  // the singular positions
  double psi0 = 0;                      // the driver arm's first direction, radians
};

// The driver's pivot, arm and the dyad's other centre, with the words for its limits.
DriverGeometry driverGeometry(const Setup& st);
// The driver's limits and touches, as rotations from the first position.
DriverLimits driverLimits(const Setup& st);

// Which side of the nearest singular position a rotation is on (+1 beyond it, counting
// upwards), with a rotation exactly there on the side the leg comes from.
double singularRegion(const Setup& st, double rotation, double legDirection);

// The two below are called from the inlined solver only where the dyad's centres are one
// point; pure and noexcept, so that the step around them keeps its values in registers.

// The rotation of (the dyad's second centre - its first) as the driver turns, per radian,
// at the position (a, b): how two coincident centres part.
[[gnu::pure]] Point partingRate(const Setup& st, Point a, Point b) noexcept;

// The dyad's point where its two centres are one point: r0 from `centre`, across the direction
// `parting` in which they part (on the side of the nearest singular position that `rotation`
// is on). Rare, and kept out of the solver's way.
[[gnu::noinline, gnu::pure]] Point foldedPoint(const Setup& st, Point centre, Point parting,
                                               double side, double rotation,
                                               double legDirection) noexcept;

}  // namespace torvek::analysis
