// The instant centre of the coupler and the coupler point of one solved position.
#include "kinematics/instant_centre.h"

#include <cmath>

#include "base/numbers.h"
#include "base/tolerances.h"
#include "kinematics/settled_rounding.h"

namespace torvek {

float storedPi() {
  static const float pi = storeFloat(4 * ext::atan(Extended{1}));  // worked out once
  return pi;
}

float directionAngle(float x, float y) {
  const float safeX = std::fabs(x) < kTinyDenominator ? kTinyDenominator : x;
  const double quotient = double{y} / double{safeX};  // one rounding in either type
  const float q =
      storeChecked(quotient, std::fabs(quotient) * 0x1p-49, [&] { return wide(y) / wide(safeX); });
  float a = storeAtan(q);
  if (std::fabs(a) < kAxisTolerance) return 0;
  // The quadrant tests read the given x, not the guarded one.
  const float pi = storedPi();
  if (x > 0 && y < 0) {
    a = storeSum({2 * double{pi}, double{a}}, [&] { return 2 * wide(pi) + wide(a); });
  }
  if (x < 0 && y > 0) a = storeSum({double{a}, double{pi}}, [&] { return wide(a) + wide(pi); });
  if (x < 0 && y < 0) a = storeSum({double{a}, double{pi}}, [&] { return wide(a) + wide(pi); });
  return a;
}

// C = A0 + t (cos alpha, sin alpha) on the crank line, and on the rocker line through B0 with
// direction beta:  t = ((B0 - A0) x (cos beta, sin beta)) / sin(alpha - beta).
PlanePoint instantCentre(const LinkageData& d, const PositionSolution& s) {
  const float alphaX =
      storeSum({double{s.AX}, -double{d.A0x}}, [&] { return wide(s.AX) - wide(d.A0x); });
  const float alphaY =
      storeSum({double{s.AY}, -double{d.A0y}}, [&] { return wide(s.AY) - wide(d.A0y); });
  const float alpha = directionAngle(alphaX, alphaY);
  const float cosAlpha = storeCos(alpha);
  const float sinAlpha = storeSin(alpha);
  const float betaX =
      storeSum({double{s.BX}, -double{d.B0x}}, [&] { return wide(s.BX) - wide(d.B0x); });
  const float betaY =
      storeSum({double{s.BY}, -double{d.B0y}}, [&] { return wide(s.BY) - wide(d.B0y); });
  const float beta = directionAngle(betaX, betaY);
  const float cosBeta = storeCos(beta);
  const float sinBeta = storeSin(beta);

  // The differences of the pivots are rounded before they are multiplied: three roundings in
  // either type, each at most 2^-53 of the two products' magnitudes in double.
  const double dy = double{d.B0y} - double{d.A0y}, dx = double{d.B0x} - double{d.A0x};
  const double pa = dy * double{cosBeta}, pb = dx * double{sinBeta};
  const float num = storeChecked(pa - pb, (std::fabs(pa) + std::fabs(pb)) * 0x1p-48, [&] {
    return (wide(d.B0y) - wide(d.A0y)) * wide(cosBeta) -
           (wide(d.B0x) - wide(d.A0x)) * wide(sinBeta);
  });
  float den = storeSum({double{sinAlpha} * cosBeta, -(double{cosAlpha} * sinBeta)}, [&] {
    return wide(sinAlpha) * wide(cosBeta) - wide(cosAlpha) * wide(sinBeta);
  });
  // Parallel crank and rocker lines: C lies at infinity, and the table and the extents need
  // a finite number, so the division goes by the same tiny denominator as elsewhere.
  if (den == 0) den = kTinyDenominator;
  const double quotient = double{num} / double{den};
  const float t =
      storeChecked(quotient, std::fabs(quotient) * 0x1p-49, [&] { return wide(num) / wide(den); });

  return {storeSum({double{cosAlpha} * t, double{d.A0x}},
                   [&] { return wide(cosAlpha) * wide(t) + wide(d.A0x); }),
          storeSum({double{sinAlpha} * t, double{d.A0y}},
                   [&] { return wide(sinAlpha) * wide(t) + wide(d.A0y); })};
}

PlanePoint couplerPoint(const LinkageData& d, const PositionSolution& s) {
  const Extended offsetX = wide(d.P1x) - wide(d.A1x);
  const Extended offsetY = wide(d.P1y) - wide(d.A1y);
  const Extended ct = wide(s.cosTheta), st = wide(s.sinTheta);
  return {storeFloat(offsetX * ct - offsetY * st + wide(s.AX)),
          storeFloat(offsetX * st + offsetY * ct + wide(s.AY))};
}

}  // namespace torvek
