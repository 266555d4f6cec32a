// Stored floats found in double where that settles the rounding of the extended formula, for
// the solver's and the instant centre's arithmetic.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/numbers.h"

namespace torvek {

// Most stored quantities are found in double and only checked against the extended formula's
// rounding. Either evaluation of a formula lies within `bound` of its exact value: in double
// each of the n roundings moves it by at most 2^-53 of the sum of the magnitudes of the terms,
// in extended by 2^-64 of it; bound = n 2^-50 of that sum leaves room for both and for the
// rounding of the margin's own ends. When every value within the bound of the double result
// rounds to one float, the extended result (also within it, the exact value lying between)
// rounds to that float too, and it is stored. Otherwise, and for a zero (whose sign the two
// sums may give differently) or a result that does not fit a float, the extended formula is
// evaluated as written, as it always was.
template <typename Formula>
inline float storeChecked(double value, double bound, Formula extended) {
  // When both ends round to one float, so does the value between them; it is rounded on its
  // own, so that what follows need not wait for the ends.
  const float result = static_cast<float>(value);
  // Finite and not zero: the magnitude's bits, less one, below those of the largest float.
  const std::uint32_t magnitude = std::bit_cast<std::uint32_t>(result) & 0x7FFFFFFFu;
  if (static_cast<float>(value - bound) == static_cast<float>(value + bound) &&
      magnitude - 1 < 0x7F7FFFFFu) {
    return result;
  }
  return storeFloat(extended());
}

// A sum of terms each exact in a double (a float, or the product of two floats and a power of
// two), summed in the order given.
template <std::size_t N, typename Formula>
inline float storeSum(const double (&terms)[N], Formula extended) {
  double sum = 0, magnitude = 0;
  for (const double term : terms) {
    sum += term;
    magnitude += std::fabs(term);
  }
  return storeChecked(sum, magnitude * (static_cast<double>(N) * 0x1p-50), extended);
}

}  // namespace torvek
