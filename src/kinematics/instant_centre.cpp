// The instant centre of the coupler and the coupler point of one solved position.
#include "kinematics/instant_centre.h"

#include <cmath>

#include "base/numbers.h"
#include "base/tolerances.h"

namespace torvek {

float storedPi() {
  return storeFloat(4 * ext::atan(Extended{1}));
}

float directionAngle(float x, float y) {
  const float safeX = std::fabs(x) < kTinyDenominator ? kTinyDenominator : x;
  const float q = storeFloat(wide(y) / wide(safeX));
  float a = storeAtan(q);
  if (std::fabs(a) < kAxisTolerance) return 0;
  // The quadrant tests read the given x, not the guarded one.
  const float pi = storedPi();
  if (x > 0 && y < 0) a = storeFloat(2 * wide(pi) + wide(a));
  if (x < 0 && y > 0) a = storeFloat(wide(a) + wide(pi));
  if (x < 0 && y < 0) a = storeFloat(wide(a) + wide(pi));
  return a;
}

// C = A0 + t (cos alpha, sin alpha) on the crank line, and on the rocker line through B0 with
// direction beta:  t = ((B0 - A0) x (cos beta, sin beta)) / sin(alpha - beta).
PlanePoint instantCentre(const LinkageData& d, const PositionSolution& s) {
  const float alpha =
      directionAngle(storeFloat(wide(s.AX) - wide(d.A0x)), storeFloat(wide(s.AY) - wide(d.A0y)));
  const float cosAlpha = storeCos(alpha);
  const float sinAlpha = storeSin(alpha);
  const float beta =
      directionAngle(storeFloat(wide(s.BX) - wide(d.B0x)), storeFloat(wide(s.BY) - wide(d.B0y)));
  const float cosBeta = storeCos(beta);
  const float sinBeta = storeSin(beta);

  const float num = storeFloat((wide(d.B0y) - wide(d.A0y)) * wide(cosBeta) -
                               (wide(d.B0x) - wide(d.A0x)) * wide(sinBeta));
  float den = storeFloat(wide(sinAlpha) * wide(cosBeta) - wide(cosAlpha) * wide(sinBeta));
  // Parallel crank and rocker lines: C lies at infinity, and the table and the extents need
  // a finite number, so the division goes by the same tiny denominator as elsewhere.
  if (den == 0) den = kTinyDenominator;
  const float t = storeFloat(wide(num) / wide(den));

  return {storeFloat(wide(cosAlpha) * wide(t) + wide(d.A0x)),
          storeFloat(wide(sinAlpha) * wide(t) + wide(d.A0y))};
}

PlanePoint couplerPoint(const LinkageData& d, const PositionSolution& s) {
  const Extended offsetX = wide(d.P1x) - wide(d.A1x);
  const Extended offsetY = wide(d.P1y) - wide(d.A1y);
  const Extended ct = wide(s.cosTheta), st = wide(s.sinTheta);
  return {storeFloat(offsetX * ct - offsetY * st + wide(s.AX)),
          storeFloat(offsetX * st + offsetY * ct + wide(s.AY))};
}

}  // namespace torvek
