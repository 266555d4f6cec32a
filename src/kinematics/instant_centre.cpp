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

namespace {

// The direction's angle and, through k, the turn added to the arctangent: 0, pi or 2 pi (as
// the stored pi). The quotient q is the float whose arctangent the angle comes from.
struct DirectionParts {
  float angle;
  float q;
  double atanQ;  // the double arctangent of q
  int k;
};

inline DirectionParts directionParts(float x, float y) {
  const float safeX = std::fabs(x) < kTinyDenominator ? kTinyDenominator : x;
  const double quotient = double{y} / double{safeX};  // one rounding in either type
  const float q =
      storeChecked(quotient, std::fabs(quotient) * 0x1p-49, [&] { return wide(y) / wide(safeX); });
  // storeAtan, keeping the double arctangent for the cosine and sine.
  const double atanQ = std::atan(double{q});
  float a;
  if (!rounding::settledFloat(atanQ, a)) a = storeFloat(ext::atan(wide(q)));
  if (std::fabs(a) < kAxisTolerance) return {0, q, atanQ, -1};
  // The quadrant tests read the given x, not the guarded one.
  const float pi = storedPi();
  if (x > 0 && y < 0) {
    a = storeSum({2 * double{pi}, double{a}}, [&] { return 2 * wide(pi) + wide(a); });
    return {a, q, atanQ, 2};
  }
  if (x < 0 && (y > 0 || y < 0)) {
    a = storeSum({double{a}, double{pi}}, [&] { return wide(a) + wide(pi); });
    return {a, q, atanQ, 1};
  }
  return {a, q, atanQ, 0};
}

}  // namespace

float directionAngle(float x, float y) {
  return directionParts(x, y).angle;
}

// The angle a is atan(q) + k pi + e, with e the roundings of the arctangent and of the sum
// and the stored pi's own error, |e| < 2^-20. With c = 1 / sqrt(1 + q^2) and s = q c, the
// cosine and sine of atan(q) + k pi, exact up to their roundings, are (-1)^k (c, s), so
//   cos a = (-1)^k (c cos e - s sin e),  sin a = (-1)^k (s cos e + c sin e),
// with cos e = 1 - e^2 / 2 and sin e = e to within 2^-62. e itself is found in double: a - k pi
// is exact (the two lie within a factor of two of each other), the double pi and arctangent
// leave it within 2^-50 of its value. That and a few roundings of 2^-53 of |c| + |s| each
// make the bound; the extended cosine and sine of a lie within 2^-62 of the exact ones. Where
// the bound settles the float, it is the float of the extended function; elsewhere, and on
// the axes, the extended function is evaluated.
namespace {

inline Direction directionOf(float x, float y) {
  const DirectionParts parts = directionParts(x, y);
  const float a = parts.angle;
  if (parts.k < 0) return {0, 1, 0};
  constexpr double kPiDouble = 3.141592653589793;
  const double q = parts.q;
  const double c = 1 / std::sqrt(1 + q * q);
  const double s = q * c;
  const double e = (double{a} - parts.k * kPiDouble) - parts.atanQ;
  const double cosE = 1 - 0.5 * e * e;
  const double sign = parts.k == 1 ? -1.0 : 1.0;
  const double bound = (std::fabs(c) + std::fabs(s)) * 0x1p-47 + 0x1p-60;
  const float cosine =
      storeChecked(sign * (c * cosE - s * e), bound, [a] { return ext::cos(wide(a)); });
  const float sine =
      storeChecked(sign * (s * cosE + c * e), bound, [a] { return ext::sin(wide(a)); });
  return {a, cosine, sine};
}

}  // namespace

Direction direction(float x, float y) {
  return directionOf(x, y);
}

// C = A0 + t (cos alpha, sin alpha) on the crank line, and on the rocker line through B0 with
// direction beta:  t = ((B0 - A0) x (cos beta, sin beta)) / sin(alpha - beta).
PlanePoint instantCentre(const LinkageData& d, const PositionSolution& s) {
  const float alphaX =
      storeSum({double{s.AX}, -double{d.A0x}}, [&] { return wide(s.AX) - wide(d.A0x); });
  const float alphaY =
      storeSum({double{s.AY}, -double{d.A0y}}, [&] { return wide(s.AY) - wide(d.A0y); });
  const Direction alpha = directionOf(alphaX, alphaY);
  const float cosAlpha = alpha.cosine;
  const float sinAlpha = alpha.sine;
  const float betaX =
      storeSum({double{s.BX}, -double{d.B0x}}, [&] { return wide(s.BX) - wide(d.B0x); });
  const float betaY =
      storeSum({double{s.BY}, -double{d.B0y}}, [&] { return wide(s.BY) - wide(d.B0y); });
  const Direction beta = directionOf(betaX, betaY);
  const float cosBeta = beta.cosine;
  const float sinBeta = beta.sine;

  // The differences of the pivots are rounded before they are multiplied: three roundings in
  // either type, each at most 2^-53 of the two products' magnitudes in double. Where that does
  // not settle it, the differences may be exact and floats themselves (whole-numbered pivots,
  // say): the products are then exact too, in either type, and the numerator is settled when
  // their difference is exact.
  const double dy = double{d.B0y} - double{d.A0y}, dx = double{d.B0x} - double{d.A0x};
  const double pa = dy * double{cosBeta}, pb = dx * double{sinBeta};
  const auto exact = [&] {
    double y, x, difference;
    return addsExactly(double{d.B0y}, -double{d.A0y}, y) &&
           addsExactly(double{d.B0x}, -double{d.A0x}, x) &&
           static_cast<double>(static_cast<float>(y)) == y &&
           static_cast<double>(static_cast<float>(x)) == x && addsExactly(pa, -pb, difference);
  };
  const float num = storeSettled(pa - pb, (std::fabs(pa) + std::fabs(pb)) * 0x1p-48, exact, [&] {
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
