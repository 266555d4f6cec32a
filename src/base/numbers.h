// Storing a result: each formula is evaluated at extended precision and rounded to float once.
#pragma once

#include <cmath>

#include "base/extended.h"
#include "base/fatal_error.h"
#include "base/tolerances.h"

namespace torvek {

// The float nearest to the degree factor; used both ways, never pi/180.
inline constexpr float kDegree = 0.0174533f;

// Rounds an extended result to the float it is stored in. A value that does not fit a float
// (it would round to infinity), an infinity or a NaN is the fatal error "Overflow".
inline float storeFloat(Extended value, std::uint16_t offset = 0x0000) {
  // Half an ulp above the largest float: from here on, rounding to float gives infinity.
  constexpr Extended kOverflowThreshold{0x1.ffffffp127};
  if (!(ext::fabs(value) < kOverflowThreshold)) {
    throw FatalError{fatalmessage::kOverflow, 0x1A4C, offset};
  }
  return static_cast<float>(value);
}

// Shorthand for widening a stored float into a formula.
inline Extended wide(float value) {
  return Extended{value};
}

// The stored results of the circular functions: storeFloat of the extended function, found
// faster. The double function is asked first. It and the extended one are both accurate to
// a few units in their last places, far inside kSettledMargin, so when every value within that
// margin of the double result rounds to one float, the extended result rounds to it too.
// Only a result that close to the middle between two floats (about one result in 40,000) is worked
// out again at extended precision. The argument of the cosine and the sine must hold the extended
// argument exactly: a float, or the product of two floats.
namespace rounding {

// The float that every value within the margin of estimate rounds to, when there is one.
inline bool settledFloat(double estimate, float& result) {
  const double margin = std::fabs(estimate) * kSettledMargin;
  if (static_cast<float>(estimate - margin) != static_cast<float>(estimate + margin)) {
    return false;  // also for a NaN
  }
  result = static_cast<float>(estimate);  // between the two, so the same float
  return true;
}

}  // namespace rounding

inline float storeCos(double angle) {
  float result;
  if (rounding::settledFloat(std::cos(angle), result)) return result;
  return storeFloat(ext::cos(Extended{angle}));
}

inline float storeSin(double angle) {
  float result;
  if (rounding::settledFloat(std::sin(angle), result)) return result;
  return storeFloat(ext::sin(Extended{angle}));
}

// Of any extended argument: as a double it is off by half a unit in the double's last place
// at most, which moves the arctangent by no more than that, relative to it.
inline float storeAtan(Extended value) {
  float result;
  if (rounding::settledFloat(std::atan(static_cast<double>(value)), result)) return result;
  return storeFloat(ext::atan(value));
}

}  // namespace torvek
