// The circular functions of the analysis core, made of IEEE additions, multiplications,
// divisions and square roots only, so that every build (the native program, WebAssembly, the
// Python module) gets the same doubles from the same inputs, bit for bit. The C library's own
// functions differ in the last bit between libraries, and that showed in the 15th digit of
// the analysis's numbers: the page's CSV must be the command's, byte for byte.
//
// Accuracy: within about one unit in the last place for |x| up to 1e6 radians (a three-part
// reduction by pi/2), Taylor series on the reduced argument; beyond that the reduction keeps
// some 1e-10 relative accuracy. Non-finite inputs give what the C functions give.
#pragma once

#include <cmath>
#include <cstdint>

namespace torvek::portable {

namespace detail {

// pi/2 in three parts, the first two of 33 significant bits, so that k * part is exact for
// |k| < 2^20.
inline constexpr double kPio2Part1 = 1.5707963267341256;
inline constexpr double kPio2Part2 = 6.077100506303966e-11;
inline constexpr double kPio2Part3 = 2.0222662487959506e-21;
inline constexpr double kTwoOverPi = 0.6366197723675814;
inline constexpr double kPio2High = 1.5707963267948966, kPio2Low = 6.123233995736766e-17;
inline constexpr double kPio4High = 0.7853981633974483, kPio4Low = 3.061616997868383e-17;
inline constexpr double kPiHigh = 3.141592653589793, kPiLow = 1.2246467991473532e-16;
inline constexpr double kTanPi8 = 0.41421356237309503;  // sqrt(2) - 1

// sin r and cos r for |r| <= pi/4 (and a little more), by their Taylor series to the terms
// below half a unit in the last place.
inline double sinReduced(double r) {
  const double r2 = r * r;
  const double tail = -0.16666666666666666 +
                      r2 * (0.008333333333333333 +
                            r2 * (-0.0001984126984126984 +
                                  r2 * (2.7557319223985893e-06 +
                                        r2 * (-2.505210838544172e-08 +
                                              r2 * (1.6059043836821613e-10 +
                                                    r2 * (-7.647163731819816e-13 +
                                                          r2 * (2.8114572543455206e-15 +
                                                                r2 * -8.22063524662433e-18)))))));
  return r + r * r2 * tail;
}

inline double cosReduced(double r) {
  const double r2 = r * r;
  const double tail = 0.041666666666666664 +
                      r2 * (-0.001388888888888889 +
                            r2 * (2.48015873015873e-05 +
                                  r2 * (-2.755731922398589e-07 +
                                        r2 * (2.08767569878681e-09 +
                                              r2 * (-1.1470745597729725e-11 +
                                                    r2 * (4.779477332387385e-14 +
                                                          r2 * (-1.5619206968586225e-16 +
                                                                r2 * 4.110317623312165e-19)))))));
  return 1 + r2 * (-0.5 + r2 * tail);
}

// x = k pi/2 + r; the quadrant k mod 4 and r.
inline double reduce(double x, int& quadrant) {
  if (std::fabs(x) > 1e6) {
    // Far out: taken back to within one turn first (fmod is exact), less accurately.
    x = std::fmod(x, 4 * kPio2High);
  }
  // The floor and the quadrant k mod 4 in integers: |k| < 2^20 here, so both are exact, and
  // the same as the library's floor and fmod would give, without their calls.
  const double y = x * kTwoOverPi + 0.5;
  const auto whole = static_cast<std::int64_t>(y);
  const std::int64_t below = static_cast<double>(whole) > y ? whole - 1 : whole;
  const double k = static_cast<double>(below);
  const double r = ((x - k * kPio2Part1) - k * kPio2Part2) - k * kPio2Part3;
  quadrant = static_cast<int>(below & 3);
  return r;
}

// atan t for 0 <= t <= tan(pi/8), by its series.
inline double atanSmall(double t) {
  const double t2 = t * t;
  // 1/3, 1/5, ... 1/45 with alternating signs, the last first.
  constexpr double c[] = {-1.0 / 3,  1.0 / 5,  -1.0 / 7,  1.0 / 9,  -1.0 / 11, 1.0 / 13,
                          -1.0 / 15, 1.0 / 17, -1.0 / 19, 1.0 / 21, -1.0 / 23, 1.0 / 25,
                          -1.0 / 27, 1.0 / 29, -1.0 / 31, 1.0 / 33, -1.0 / 35, 1.0 / 37,
                          -1.0 / 39, 1.0 / 41, -1.0 / 43, 1.0 / 45};
  double tail = c[21];
  for (int i = 20; i >= 0; --i) tail = c[i] + t2 * tail;
  return t + t * t2 * tail;
}

// atan t for 0 <= t <= 1.
inline double atanUnit(double t) {
  if (t <= kTanPi8) return atanSmall(t);
  // atan t = pi/4 + atan((t - 1) / (t + 1)), the second argument within tan(pi/8) of zero.
  const double u = (t - 1) / (t + 1);
  const double a = u < 0 ? -atanSmall(-u) : atanSmall(u);
  return kPio4High + (a + kPio4Low);
}

}  // namespace detail

inline double sin(double x) {
  if (!std::isfinite(x)) return x - x;  // NaN
  if (x == 0) return x;                 // with its sign
  int q = 0;
  const double r = detail::reduce(x, q);
  switch (q) {
    case 0:
      return detail::sinReduced(r);
    case 1:
      return detail::cosReduced(r);
    case 2:
      return -detail::sinReduced(r);
    default:
      return -detail::cosReduced(r);
  }
}

inline double cos(double x) {
  if (!std::isfinite(x)) return x - x;
  int q = 0;
  const double r = detail::reduce(x, q);
  switch (q) {
    case 0:
      return detail::cosReduced(r);
    case 1:
      return -detail::sinReduced(r);
    case 2:
      return -detail::cosReduced(r);
    default:
      return detail::sinReduced(r);
  }
}

// sin x and cos x together, each as the functions above give it, from one reduction.
inline void sincos(double x, double& sine, double& cosine) {
  if (!std::isfinite(x)) {
    sine = cosine = x - x;  // NaN
    return;
  }
  int q = 0;
  const double r = detail::reduce(x, q);
  const double s = detail::sinReduced(r), c = detail::cosReduced(r);
  switch (q) {
    case 0:
      sine = s, cosine = c;
      break;
    case 1:
      sine = c, cosine = -s;
      break;
    case 2:
      sine = -s, cosine = -c;
      break;
    default:
      sine = -c, cosine = s;
  }
  if (x == 0) sine = x;  // with its sign
}

// As the C function, zeros' signs and infinities included.
inline double atan2(double y, double x) {
  using namespace detail;
  if (std::isnan(x) || std::isnan(y)) return x + y;
  const bool left = std::signbit(x);
  if (y == 0) return left ? std::copysign(kPiHigh, y) : y;
  if (x == 0) return std::copysign(kPio2High, y);
  const double ax = std::fabs(x), ay = std::fabs(y);
  double a;
  if (std::isinf(ax) && std::isinf(ay)) {
    a = left ? 3 * kPio4High : kPio4High;
  } else if (std::isinf(ax)) {
    a = left ? kPiHigh : 0;
  } else if (std::isinf(ay)) {
    a = kPio2High;
  } else {
    a = ay <= ax ? atanUnit(ay / ax) : kPio2High - (atanUnit(ax / ay) - kPio2Low);
    if (left) a = kPiHigh - (a - kPiLow);
  }
  return std::copysign(a, y);
}

// As the C function for |x| <= 1 (NaN beyond), from the arc tangent.
inline double acos(double x) {
  if (std::isnan(x) || std::fabs(x) > 1) return std::nan("");
  return atan2(std::sqrt((1 - x) * (1 + x)), x);
}

}  // namespace torvek::portable
