// The position solver: the closure equation of the coupler-driven four-bar, solved by the
// half-angle substitution, with the branch chosen by the nearer crank angle.
#include "kinematics/position_solution.h"

#include <cmath>

#include "base/numbers.h"

namespace torvek {

namespace {

// tan(phi / 2) of the root with numerator r, given the other root's numerator.
// The smaller numerator is the difference of two nearly equal terms, -K2 and sqrt(D), so it
// keeps an error of about one rounding of the larger one; divided by a small K3 - K1 (the
// crank near a half turn in the other branch) that error becomes a wrong angle, up to the
// whole of it when K3 - K1 is itself rounding noise, as it is for whole-numbered linkages
// at multiples of 90 degrees. The product of the roots,
//   t1 t2 = (K1 + K3) / (K3 - K1),
// gives the same root as (K1 + K3) / rOther, without the cancellation.
Extended halfAngleTangent(float r, float rOther, float k1, float k3, float den) {
  if (std::fabs(r) < std::fabs(rOther) &&
      ext::fabs(wide(den)) < kCancellationRatio * ext::fabs(wide(rOther))) {
    return (wide(k1) + wide(k3)) / wide(rOther);
  }
  return wide(r) / wide(den);
}

// A difference of two crank angles, each in [-180, 180] degrees, reduced to (-180, 180]: the
// plain difference would make a crank that passes the half turn look far from where it was.
Extended shortWayRound(float difference) {
  Extended d = wide(difference);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

}  // namespace

LinkVectors prepareLinkVectors(const LinkageData& d) {
  LinkVectors links;
  links.groundVector = {storeFloat(wide(d.A0x) - wide(d.B0x)),
                        storeFloat(wide(d.A0y) - wide(d.B0y))};
  links.crankVector = {storeFloat(wide(d.A1x) - wide(d.A0x)),
                       storeFloat(wide(d.A1y) - wide(d.A0y))};
  links.couplerVector = {storeFloat(wide(d.B1x) - wide(d.A1x)),
                         storeFloat(wide(d.B1y) - wide(d.A1y))};
  links.rockerVector = {storeFloat(wide(d.B1x) - wide(d.B0x)),
                        storeFloat(wide(d.B1y) - wide(d.B0y))};
  return links;
}

// Closure: with the coupler c turned by theta to (u, v) and the crank a turned by phi,
//   B - B0 = g + R(phi) a + (u, v),   |B - B0| = |b|.
// With w = (u + gx, v + gy) this is K1 cos(phi) + K2 sin(phi) + K3 = 0, where
//   K1 = 2 (ax wx + ay wy),  K2 = 2 (ax wy - ay wx),  K3 = |w|^2 + |a|^2 - |b|^2.
// t = tan(phi / 2) gives (K3 - K1) t^2 + 2 K2 t + (K1 + K3) = 0, so
//   t = (-K2 -/+ sqrt(D)) / (K3 - K1),   D = K1^2 + K2^2 - K3^2,
// the smaller of the two numerators being replaced where it cancels (halfAngleTangent).
// Each named quantity below is rounded to a float as it is formed; the terms are summed in the
// order written, since that order decides the rounding.
PositionSolution solvePosition(float theta, const LinkageData& data, const LinkVectors& links,
                               float& previousCrankAngle) {
  const Extended gx = wide(links.groundVector.x), gy = wide(links.groundVector.y);
  const Extended ax = wide(links.crankVector.x), ay = wide(links.crankVector.y);
  const Extended cx = wide(links.couplerVector.x), cy = wide(links.couplerVector.y);
  const Extended bx = wide(links.rockerVector.x), by = wide(links.rockerVector.y);

  PositionSolution solution;
  const float cosTheta = storeCos(theta);
  const float sinTheta = storeSin(theta);
  const Extended ct = wide(cosTheta), st = wide(sinTheta);

  const Extended u = wide(storeFloat(cx * ct - cy * st));
  const Extended v = wide(storeFloat(cx * st + cy * ct));

  const float k1 = storeFloat(2 * u * ax + 2 * ax * gx + 2 * v * ay + 2 * ay * gy);
  const float k2 = storeFloat(-2 * u * ay - 2 * ay * gx + 2 * v * ax + 2 * ax * gy);
  const float s = storeFloat(u * u + v * v + ax * ax + ay * ay + gx * gx + gy * gy);
  const float k3 = storeFloat((2 * u * gx + wide(s)) + ((2 * v * gy - bx * bx) - by * by));
  const float d = storeFloat(wide(k1) * wide(k1) + (wide(k2) * wide(k2) - wide(k3) * wide(k3)));

  // D = 0 is a limit of the coupler's rotation: not assembled, like a negative D.
  if (!(d > 0)) return solution;

  float den = storeFloat(wide(k3) - wide(k1));
  if (std::fabs(den) < kTinyDenominator) den = kTinyDenominator;

  const Extended rootD = ext::sqrt(wide(d));
  const float r1 = storeFloat(-wide(k2) - rootD);
  const float r2 = storeFloat(-wide(k2) + rootD);
  const float psi1 = storeAtan(halfAngleTangent(r1, r2, k1, k3, den));
  const float phi1 = storeFloat(2 * wide(psi1) / wide(kDegree));
  const float psi2 = storeAtan(halfAngleTangent(r2, r1, k1, k3, den));
  const float phi2 = storeFloat(2 * wide(psi2) / wide(kDegree));

  // The root nearer to the last crank angle the short way round the circle; a tie keeps phi1.
  const Extended d1 = shortWayRound(storeFloat(wide(phi1) - wide(previousCrankAngle)));
  const Extended d2 = shortWayRound(storeFloat(wide(phi2) - wide(previousCrankAngle)));
  const float phi = ext::fabs(d2) < ext::fabs(d1) ? phi2 : phi1;
  previousCrankAngle = phi;

  // A product of two floats, exact in a double.
  const double phiRadians = static_cast<double>(phi) * static_cast<double>(kDegree);
  const float cosPhi = storeCos(phiRadians);
  const float sinPhi = storeSin(phiRadians);
  const Extended cp = wide(cosPhi), sp = wide(sinPhi);

  solution.assembled = true;
  solution.crankAngle = phi;
  solution.AX = storeFloat(ax * cp - ay * sp + wide(data.A0x));
  solution.AY = storeFloat(ax * sp + ay * cp + wide(data.A0y));
  // B is A plus the turned coupler, not moved back onto the rocker's circle.
  solution.BX = storeFloat(cx * ct - cy * st + wide(solution.AX));
  solution.BY = storeFloat(cx * st + cy * ct + wide(solution.AY));
  solution.cosTheta = cosTheta;
  solution.sinTheta = sinTheta;
  return solution;
}

}  // namespace torvek
