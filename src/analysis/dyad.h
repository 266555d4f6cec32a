// The driven dyad: two links from two centres meeting at a point, solved in closed form.
#pragma once

#include <algorithm>
#include <cmath>

#include "analysis/geometry.h"
#include "analysis/tolerances.h"

namespace torvek::analysis {

// The two lengths of a driven dyad and what every position needs of them. The dyad's
// discriminant, with d between the centres, is the triangle's 16 area^2 over 4 r0^2 r1^2,
// the squared sine of the angle between r0 and r1; factored, so that it is exact to rounding
// next to zero, where the two assemblies meet.
struct DyadLengths {
  double r0 = 1, r1 = 1;
  double sum = 2, difference = 0;  // r0 + r1, r0 - r1
  double squares = 0;              // r0^2 - r1^2
  double inverseScale = 0.25;      // 1 / (4 r0^2 r1^2)
  double product = 1;              // r0 r1
  double coincident = 0;           // centres at most this far apart are one point
};

inline DyadLengths dyadLengths(double r0, double r1, double size) {
  return {r0,
          r1,
          r0 + r1,
          r0 - r1,
          (r0 - r1) * (r0 + r1),
          1 / (4 * r0 * r0 * r1 * r1),
          r0 * r1,
          kCoincident * size};
}

// The point at r0 from c0 and r1 from c1, on the side `side` of the line from c0 to c1 (+1: to
// the left). The discriminant is left in `discriminant`; rounding below zero is taken as zero,
// as the motion only asks for positions the limits allow. Centres that are one point leave
// `coincident` set and c0 returned: the caller places the point from how the centres part.
[[gnu::always_inline]] inline Point circlesMeet(Point c0, Point c1, const DyadLengths& r,
                                                double side, double& discriminant,
                                                bool& coincident) {
  const Point between = c1 - c0;
  const double d = length(between);
  discriminant =
      (r.sum - d) * (r.sum + d) * (d - r.difference) * (d + r.difference) * r.inverseScale;
  coincident = !(d > r.coincident);
  if (coincident) return c0;
  const double inverse = 1 / d;
  const Point u = inverse * between;
  const double along = (d + r.squares * inverse) / 2;
  // 16 area^2 = 4 r0^2 r1^2 discriminant and h = 2 area / d.
  const double across = r.product * std::sqrt(std::max(0.0, discriminant)) * inverse;
  return c0 + along * u + (side * across) * perp(u);
}

}  // namespace torvek::analysis
