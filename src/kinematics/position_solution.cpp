// The position solver: the closure equation of the coupler-driven four-bar, solved by the
// half-angle substitution, with the branch chosen by the nearer crank angle.
#include "kinematics/position_solution.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/numbers.h"
#include "kinematics/settled_rounding.h"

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

// The arctangent of tan(phi / 2) of halfAngleTangent, its quotient found in double for the
// estimate: within a unit or two of the double's last place of the extended quotient, which
// moves the arctangent by no more than that relative to it, far inside the settled margin.
// The double quotient and its arctangent are kept for the crank's cosine and sine.
struct HalfAngle {
  float psi;
  double tangent;
  double arctangent;
};

double halfAngleQuotient(float r, float rOther, float k1, float k3, float den) {
  const bool product = std::fabs(r) < std::fabs(rOther) &&
                       std::fabs(static_cast<double>(den)) <
                           static_cast<double>(kCancellationRatio) * std::fabs(double{rOther});
  return product ? (double{k1} + double{k3}) / double{rOther} : double{r} / den;
}

// The quotient is halfAngleQuotient's of the same arguments.
HalfAngle storeHalfAngle(float r, float rOther, float k1, float k3, float den, double quotient) {
  const double arctangent = std::atan(quotient);
  float result;
  if (!rounding::settledFloat(arctangent, result)) {
    result = storeFloat(ext::atan(halfAngleTangent(r, rOther, k1, k3, den)));
  }
  return {result, quotient, arctangent};
}

// The arctangent to within 1e-5 radians, without the library's work for the last bits: the
// polynomial of Abramowitz and Stegun (4.4.49) on [-1, 1], and pi/2 less it of the reciprocal
// beyond.
double roughArctangent(double t) {
  constexpr double kHalfPi = 1.5707963267948966;
  const bool far = std::fabs(t) > 1;
  const double x = far ? 1 / t : t, x2 = x * x;
  const double a =
      x * (0.9998660 + x2 * (-0.3302995 + x2 * (0.1801410 + x2 * (-0.0851330 + x2 * 0.0208351))));
  if (!far) return a;
  return (t > 0 ? kHalfPi : -kHalfPi) - a;
}

// A difference of two crank angles, each in [-180, 180] degrees, reduced to (-180, 180]: the
// plain difference would make a crank that passes the half turn look far from where it was.
// A float less 360 is exact in a double, as it is in extended.
double shortWayRound(double d) {
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

enum class Nearer { First, Second, Unsure };

// Which root's crank angle lies nearer to the previous one, from the roots' tangents of the
// half angle. A rough angle is off by at most 1e-5 radians of the half angle, 1.2e-3 degrees
// of the crank angle; the stored angles and the differences taken of them add a few 1e-5
// degrees. Where the two distances differ by less than 0.01 degree, or anything is not a
// number, the answer is Unsure and both angles are worked out exactly.
Nearer nearerRoughly(double tangent1, double tangent2, double previous) {
  constexpr double kDegreesPerHalfRadian = 2 * 57.29577951308232;
  constexpr double kMargin = 0.01;
  const auto distance = [previous](double angle) {
    return std::fabs(shortWayRound(angle - previous));  // within (-361, 361) degrees
  };
  const double d1 = distance(roughArctangent(tangent1) * kDegreesPerHalfRadian);
  const double d2 = distance(roughArctangent(tangent2) * kDegreesPerHalfRadian);
  if (d1 + kMargin < d2) return Nearer::First;
  if (d2 + kMargin < d1) return Nearer::Second;
  return Nearer::Unsure;
}

// The stored cosine and sine of the crank angle phi (radians, the product of two floats), found
// from the tangent t of the half angle it came from rather than from phi itself. phi is
// 2 atan(t) + e, e the roundings of the half angle and of the degrees, |e| < 2^-20; with
// C = (1 - t^2) / (1 + t^2) and S = 2 t / (1 + t^2), the cosine and sine of 2 atan(t),
//   cos phi = C cos e - S sin e,  sin phi = S cos e + C sin e,
// with cos e = 1 - e^2 / 2 and sin e = e to within 2^-62. C and S are within 2^-51 of theirs,
// e found in double (phi less the double arctangent, twice) within 2^-50; with the roundings of
// the sums the estimates lie within 2^-49 (|C| + |S|) of the exact values, and the extended
// functions within 2^-62 of those. Where the bound settles the float it is the float of the
// extended function; elsewhere that is evaluated.
struct CrankDirection {
  float cosine, sine;
};

CrankDirection storeCrankDirection(double phiRadians, const HalfAngle& half) {
  const double t = half.tangent, tt = t * t;
  const double inverse = 1 / (1 + tt);
  const double c = (1 - tt) * inverse, s = 2 * t * inverse;
  const double e = phiRadians - 2 * half.arctangent;
  const double cosE = 1 - 0.5 * e * e;
  const double bound = (std::fabs(c) + std::fabs(s)) * 0x1p-47 + 0x1p-60;
  return {storeChecked(c * cosE - s * e, bound,
                       [phiRadians] { return ext::cos(Extended{phiRadians}); }),
          storeChecked(s * cosE + c * e, bound,
                       [phiRadians] { return ext::sin(Extended{phiRadians}); })};
}

// 2 psi / kDegree in degrees: a quotient, one rounding in extended.
// The estimate multiplies by the degree factor's reciprocal, itself rounded once: within 2^-52
// of the quotient, well inside the bound.
float degreesOfHalfAngle(float psi) {
  constexpr double kPerDegree = 1.0 / double{kDegree};
  const double q = 2.0 * double{psi} * kPerDegree;
  return storeChecked(q, std::fabs(q) * 0x1p-49, [psi] { return 2 * wide(psi) / wide(kDegree); });
}

// The link vectors and a cosine and sine in extended, for a formula evaluated in extended: made
// there only, so that the double path holds no extended values.
struct ExtendedTerms {
  Extended gx, gy, ax, ay, cx, cy, bx, by, cosine, sine;
};

ExtendedTerms inExtended(const LinkVectors& l, float cosine, float sine) {
  return {wide(l.groundVector.x),
          wide(l.groundVector.y),
          wide(l.crankVector.x),
          wide(l.crankVector.y),
          wide(l.couplerVector.x),
          wide(l.couplerVector.y),
          wide(l.rockerVector.x),
          wide(l.rockerVector.y),
          wide(cosine),
          wide(sine)};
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
  PositionSolution solution;
  const float cosTheta = storeCos(theta);
  const float sinTheta = storeSin(theta);

  // Each product of two floats (times 2) is exact in a double.
  const double dgx = links.groundVector.x, dgy = links.groundVector.y;
  const double dax = links.crankVector.x, day = links.crankVector.y;
  const double dcx = links.couplerVector.x, dcy = links.couplerVector.y;
  const double dbx = links.rockerVector.x, dby = links.rockerVector.y;
  const double dct = cosTheta, dst = sinTheta;

  const float uf = storeSum({dcx * dct, -(dcy * dst)}, [&] {
    const auto [gx, gy, ax, ay, cx, cy, bx, by, ct, st] = inExtended(links, cosTheta, sinTheta);
    return cx * ct - cy * st;
  });
  const float vf = storeSum({dcx * dst, dcy * dct}, [&] {
    const auto [gx, gy, ax, ay, cx, cy, bx, by, ct, st] = inExtended(links, cosTheta, sinTheta);
    return cx * st + cy * ct;
  });
  const double du = uf, dv = vf;

  const float k1 = storeSum({2 * du * dax, 2 * dax * dgx, 2 * dv * day, 2 * day * dgy}, [&] {
    const auto [gx, gy, ax, ay, cx, cy, bx, by, ct, st] = inExtended(links, cosTheta, sinTheta);
    const Extended u = wide(uf), v = wide(vf);
    return 2 * u * ax + 2 * ax * gx + 2 * v * ay + 2 * ay * gy;
  });
  const float k2 = storeSum({-2 * du * day, -2 * day * dgx, 2 * dv * dax, 2 * dax * dgy}, [&] {
    const auto [gx, gy, ax, ay, cx, cy, bx, by, ct, st] = inExtended(links, cosTheta, sinTheta);
    const Extended u = wide(uf), v = wide(vf);
    return -2 * u * ay - 2 * ay * gx + 2 * v * ax + 2 * ax * gy;
  });
  const float s = storeSum({du * du, dv * dv, dax * dax, day * day, dgx * dgx, dgy * dgy}, [&] {
    const auto [gx, gy, ax, ay, cx, cy, bx, by, ct, st] = inExtended(links, cosTheta, sinTheta);
    const Extended u = wide(uf), v = wide(vf);
    return u * u + v * v + ax * ax + ay * ay + gx * gx + gy * gy;
  });
  const float k3 =
      storeSum({2 * du * dgx, double{s}}, {2 * dv * dgy, -(dbx * dbx), -(dby * dby)}, [&] {
        const auto [gx, gy, ax, ay, cx, cy, bx, by, ct, st] = inExtended(links, cosTheta, sinTheta);
        const Extended u = wide(uf), v = wide(vf);
        return (2 * u * gx + wide(s)) + ((2 * v * gy - bx * bx) - by * by);
      });
  const double dk1 = k1, dk2 = k2, dk3 = k3;
  const float d = storeSum({dk1 * dk1}, {dk2 * dk2, -(dk3 * dk3)}, [&] {
    return wide(k1) * wide(k1) + (wide(k2) * wide(k2) - wide(k3) * wide(k3));
  });

  // D = 0 is a limit of the coupler's rotation: not assembled, like a negative D.
  if (!(d > 0)) return solution;

  float den = storeSum({dk3, -dk1}, [&] { return wide(k3) - wide(k1); });
  if (std::fabs(den) < kTinyDenominator) den = kTinyDenominator;

  // The square root adds one rounding in either type.
  const double root = std::sqrt(double{d});
  const double rootBound = (std::fabs(dk2) + root) * 0x1p-48;
  const float r1 =
      storeChecked(-dk2 - root, rootBound, [&] { return -wide(k2) - ext::sqrt(wide(d)); });
  const float r2 =
      storeChecked(-dk2 + root, rootBound, [&] { return -wide(k2) + ext::sqrt(wide(d)); });
  // The root nearer to the last crank angle the short way round the circle; a tie keeps phi1.
  // Where rough angles of the two roots already tell which is nearer, only that root's angle
  // is worked out.
  const double previous = previousCrankAngle;
  const double quotient1 = halfAngleQuotient(r1, r2, k1, k3, den);
  const double quotient2 = halfAngleQuotient(r2, r1, k1, k3, den);
  const Nearer nearer = nearerRoughly(quotient1, quotient2, previous);
  bool second = nearer == Nearer::Second;
  HalfAngle half;
  float phi;
  if (nearer == Nearer::Unsure) {
    const HalfAngle half1 = storeHalfAngle(r1, r2, k1, k3, den, quotient1);
    const float phi1 = degreesOfHalfAngle(half1.psi);
    const HalfAngle half2 = storeHalfAngle(r2, r1, k1, k3, den, quotient2);
    const float phi2 = degreesOfHalfAngle(half2.psi);
    const double d1 = shortWayRound(
        storeSum({double{phi1}, -previous}, [&] { return wide(phi1) - wide(previousCrankAngle); }));
    const double d2 = shortWayRound(
        storeSum({double{phi2}, -previous}, [&] { return wide(phi2) - wide(previousCrankAngle); }));
    second = std::fabs(d2) < std::fabs(d1);
    half = second ? half2 : half1;
    phi = second ? phi2 : phi1;
  } else {
    half = second ? storeHalfAngle(r2, r1, k1, k3, den, quotient2)
                  : storeHalfAngle(r1, r2, k1, k3, den, quotient1);
    phi = degreesOfHalfAngle(half.psi);
  }
  previousCrankAngle = phi;

  // A product of two floats, exact in a double.
  const double phiRadians = static_cast<double>(phi) * static_cast<double>(kDegree);
  const auto [cosPhi, sinPhi] = storeCrankDirection(phiRadians, half);

  solution.assembled = true;
  solution.crankAngle = phi;
  const double dcp = cosPhi, dsp = sinPhi;
  solution.AX =
      storeSum({dax * dcp, -(day * dsp), double{data.A0x}}, [&, cosPhi = cosPhi, sinPhi = sinPhi] {
        const auto [gx, gy, ax, ay, cx, cy, bx, by, cp, sp] = inExtended(links, cosPhi, sinPhi);
        return ax * cp - ay * sp + wide(data.A0x);
      });
  solution.AY =
      storeSum({dax * dsp, day * dcp, double{data.A0y}}, [&, cosPhi = cosPhi, sinPhi = sinPhi] {
        const auto [gx, gy, ax, ay, cx, cy, bx, by, cp, sp] = inExtended(links, cosPhi, sinPhi);
        return ax * sp + ay * cp + wide(data.A0y);
      });
  // B is A plus the turned coupler, not moved back onto the rocker's circle.
  solution.BX = storeSum({dcx * dct, -(dcy * dst), double{solution.AX}}, [&] {
    const auto [gx, gy, ax, ay, cx, cy, bx, by, ct, st] = inExtended(links, cosTheta, sinTheta);
    return cx * ct - cy * st + wide(solution.AX);
  });
  solution.BY = storeSum({dcx * dst, dcy * dct, double{solution.AY}}, [&] {
    const auto [gx, gy, ax, ay, cx, cy, bx, by, ct, st] = inExtended(links, cosTheta, sinTheta);
    return cx * st + cy * ct + wide(solution.AY);
  });
  solution.cosTheta = cosTheta;
  solution.sinTheta = sinTheta;
  return solution;
}

}  // namespace torvek
