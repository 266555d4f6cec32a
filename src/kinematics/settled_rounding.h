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
// two), added in the order given, with the sum of their magnitudes and whether any addition
// rounded. An addition s = a + b was exact when s - a gives b and s - b gives a: of the two
// differences, the one taken from the larger operand is itself exact, so it can only give the
// other operand back when nothing was lost.
struct PartialSum {
  double value;
  double magnitude;
  int terms;
  bool exact;
};

inline PartialSum operator+(const PartialSum& a, const PartialSum& b) {
  const double value = a.value + b.value;
  const bool exact = (value - a.value == b.value) & (value - b.value == a.value);
  const bool all = a.exact && b.exact && exact;
  return {value, a.magnitude + b.magnitude, a.terms + b.terms, all};
}

template <std::size_t N>
inline PartialSum sumOf(const double (&terms)[N]) {
  static_assert(N > 0);
  PartialSum sum{terms[0], std::fabs(terms[0]), 1, true};
  for (std::size_t i = 1; i < N; ++i)
    sum = sum + PartialSum{terms[i], std::fabs(terms[i]), 1, true};
  return sum;
}

// The stored float of a sum formed as the extended formula forms it: the same terms, grouped
// and added in the same order. When no addition rounded, the double sum is the formula's exact
// value, and so is the extended one, whose additions of the same values cannot round either:
// both round to the same float (a zero and a float overflow go the long way, as they do in
// storeChecked). Otherwise the rounding is checked with the bound of storeChecked: n roundings
// of 2^-50 of the terms' magnitudes.
template <typename Formula>
inline float storeSummed(const PartialSum& sum, Formula extended) {
  if (sum.exact) {
    const float result = static_cast<float>(sum.value);
    const std::uint32_t magnitude = std::bit_cast<std::uint32_t>(result) & 0x7FFFFFFFu;
    if (magnitude - 1 < 0x7F7FFFFFu) return result;
  }
  return storeChecked(sum.value, sum.magnitude * (static_cast<double>(sum.terms) * 0x1p-50),
                      extended);
}

// A sum of terms added in the order given, as the extended formula adds them.
template <std::size_t N, typename Formula>
inline float storeSum(const double (&terms)[N], Formula extended) {
  return storeSummed(sumOf(terms), extended);
}

}  // namespace torvek
