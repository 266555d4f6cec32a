// Storing a result: each formula is evaluated in long double and rounded to float once.
#pragma once

#include <cmath>

#include "screen/fatal_error.h"

namespace torvek {

// The float nearest to the degree factor; used both ways, never pi/180.
inline constexpr float kDegree = 0.0174533f;

// Rounds a long double result to the float it is stored in. A value that does not fit a float
// (it would round to infinity), an infinity or a NaN is the fatal error "Overflow".
inline float storeFloat(long double value, std::uint16_t offset = 0x0000) {
  // Half an ulp above the largest float: from here on, rounding to float gives infinity.
  constexpr long double kOverflowThreshold = 0x1.ffffffp127L;
  if (!(std::fabs(value) < kOverflowThreshold)) {
    throw FatalError{fatalmessage::kOverflow, 0x1A4C, offset};
  }
  return static_cast<float>(value);
}

// Shorthand for widening a stored float into a formula.
inline long double wide(float value) {
  return static_cast<long double>(value);
}

}  // namespace torvek
