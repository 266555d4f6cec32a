// A linkage and driver prepared for the motion.
#include "analysis/setup.h"

#include <algorithm>

#include "analysis/geometry.h"
#include "analysis/tolerances.h"

namespace torvek::analysis {

Setup prepare(const Linkage& k, Driver driver) {
  Setup s;
  s.linkage = k;
  s.driver = driver;
  s.crank0 = k.a1 - k.a0;
  s.coupler0 = k.b1 - k.a1;
  s.rocker0 = k.b1 - k.b0;
  s.offset0 = k.p1 - k.a1;
  s.lengths = {length(k.b0 - k.a0), length(s.crank0), length(s.coupler0), length(s.rocker0)};
  const LinkLengths& len = s.lengths;
  s.size = std::max({len.ground, len.crank, len.coupler, len.rocker});
  s.inLineArea = kInLine * s.size * s.size;
  s.parallelArea = kParallel * len.crank * len.rocker;
  // firstSideCross measures the side as circlesMeet does, from its first centre to its second.
  s.side = firstSideCross(s) >= 0 ? 1.0 : -1.0;
  s.dyad = driver == Driver::Crank    ? dyadLengths(len.coupler, len.rocker, s.size)
           : driver == Driver::Rocker ? dyadLengths(len.coupler, len.crank, s.size)
                                      : dyadLengths(len.crank, len.rocker, s.size);
  s.inverseCoupler2 = 1 / (len.coupler * len.coupler);
  s.driverDirection = direction(driver == Driver::Crank    ? s.crank0
                                : driver == Driver::Rocker ? s.rocker0
                                                           : s.coupler0);
  s.limits = driverLimits(s);
  s.turnsFully = s.limits.limits.empty();
  if (!s.limits.touches.empty()) {
    double ahead = 360, behind = 0;  // the limits' rotations, degrees
    for (const InLineRotation& c : s.limits.limits) {
      ahead = std::min(ahead, c.rotation / kRadian);
      behind = std::max(behind, c.rotation / kRadian);
    }
    for (const InLineRotation& c : s.limits.touches) {
      const double r = c.rotation / kRadian;
      s.singulars.push_back(s.turnsFully || r < ahead ? r : r - 360);
    }
    std::sort(s.singulars.begin(), s.singulars.end());
  }
  return s;
}

double firstSideCross(const Setup& s) {
  const Linkage& k = s.linkage;
  switch (s.driver) {
    case Driver::Crank:  // B on either side of the line from A to B0
      return cross(k.b0 - k.a1, k.b1 - k.a1);
    case Driver::Rocker:  // A on either side of the line from B to A0
      return cross(k.a0 - k.b1, k.a1 - k.b1);
    case Driver::Coupler:  // A on either side of the line from A0 to Q = B0 - (B - A)
    default: {
      const Point q = k.b0 - s.coupler0;
      return cross(q - k.a0, k.a1 - k.a0);
    }
  }
}

}  // namespace torvek::analysis
