// The one type of a formula evaluated at extended precision (64-bit significand, 15-bit
// exponent): the hardware's long double where it has that format, otherwise an emulation of it.
#pragma once

#include <cfloat>
#include <cmath>

#if !(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384)
#include "base/rounded_quad.h"
#endif

namespace torvek {

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384

// x86: the x87 extended format itself, at no cost.
using Extended = long double;

namespace ext {
inline Extended sqrt(Extended x) {
  return std::sqrt(x);
}
inline Extended fabs(Extended x) {
  return std::fabs(x);
}
inline bool isnan(Extended x) {
  return std::isnan(x);
}
inline Extended cos(Extended x) {
  return std::cos(x);
}
inline Extended sin(Extended x) {
  return std::sin(x);
}
inline Extended atan(Extended x) {
  return std::atan(x);
}
inline Extended floor(Extended x) {
  return std::floor(x);
}
}  // namespace ext

#elif LDBL_MANT_DIG == 113 && LDBL_MAX_EXP == 16384

// WebAssembly, 64-bit ARM and others: long double is the quadruple format, and every result is
// rounded on to the extended grid, so that each stored float is the one the x87 gives.
struct QuadOps {
  static long double fma(long double a, long double b, long double c) { return fmal(a, b, c); }
  static long double sqrt(long double x) { return sqrtl(x); }
  static long double cos(long double x) { return cosl(x); }
  static long double sin(long double x) { return sinl(x); }
  static long double atan(long double x) { return atanl(x); }
  static long double floor(long double x) { return floorl(x); }
};
using Extended = RoundedQuad<long double, QuadOps>;

namespace ext {
inline Extended sqrt(Extended x) {
  return Extended::squareRoot(x);
}
inline Extended fabs(Extended x) {
  return Extended::magnitude(x);
}
inline bool isnan(Extended x) {
  return Extended::isNaN(x);
}
inline Extended cos(Extended x) {
  return Extended::cosine(x);
}
inline Extended sin(Extended x) {
  return Extended::sine(x);
}
inline Extended atan(Extended x) {
  return Extended::arctangent(x);
}
inline Extended floor(Extended x) {
  return Extended::wholePart(x);
}
}  // namespace ext

#else
#error "no extended type for this long double format"
#endif

// The significant bits of an Extended: a whole number from 2^(kExtendedDigits - 1) on.
inline constexpr int kExtendedDigits = 64;

}  // namespace torvek
