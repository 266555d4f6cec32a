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
//
// `exact` is asked only where the bound does not settle the float: true when the double result
// is known to be the formula's exact value (see storeSum), which the extended one then is too.
template <typename Exact, typename Formula>
inline float storeSettled(double value, double bound, Exact exact, Formula extended) {
  // When both ends round to one float, so does the value between them; it is rounded on its
  // own, so that what follows need not wait for the ends.
  const float result = static_cast<float>(value);
  // Finite and not zero: the magnitude's bits, less one, below those of the largest float.
  const std::uint32_t magnitude = std::bit_cast<std::uint32_t>(result) & 0x7FFFFFFFu;
  if (magnitude - 1 < 0x7F7FFFFFu &&
      (static_cast<float>(value - bound) == static_cast<float>(value + bound) || exact())) {
    return result;
  }
  return storeFloat(extended());
}

template <typename Formula>
inline float storeChecked(double value, double bound, Formula extended) {
  return storeSettled(
      value, bound, [] { return false; }, extended);
}

// A sum of terms each exact in a double (a float, or the product of two floats and a power of
// two), added in the order given, as the extended formula adds them. Where the bound of
// storeChecked (n roundings of 2^-50 of the terms' magnitudes) does not settle the float, the
// sum may still be exact: no addition rounded. The double sum is then the formula's exact value,
// and so is the extended one, whose additions of the same values cannot round either, and both
// round to the same float. That is common where the terms are whole numbers, and their exact
// sum lies half way between two floats: it is asked before the extended formula is evaluated.
// A zero and a float overflow go the long way, as they do in storeChecked.

// a + b was exact when (a + b) - a gives b and (a + b) - b gives a: of the two differences, the
// one taken from the larger operand is itself exact, so it can only give the other operand back
// when nothing was lost.
inline bool addsExactly(double a, double b, double& sum) {
  sum = a + b;
  return (sum - a == b) & (sum - b == a);
}

template <std::size_t N>
inline bool addsExactly(const double (&terms)[N], double& sum) {
  sum = terms[0];
  for (std::size_t i = 1; i < N; ++i) {
    if (!addsExactly(sum, terms[i], sum)) return false;
  }
  return true;
}

template <std::size_t N>
inline double addInOrder(const double (&terms)[N], double& magnitude) {
  double sum = terms[0];
  magnitude = std::fabs(terms[0]);
  for (std::size_t i = 1; i < N; ++i) {
    sum += terms[i];
    magnitude += std::fabs(terms[i]);
  }
  return sum;
}

// Σ terms, in order.
template <std::size_t N, typename Formula>
inline float storeSum(const double (&terms)[N], Formula extended) {
  static_assert(N > 0);
  double magnitude;
  const double sum = addInOrder(terms, magnitude);
  return storeSettled(
      sum, magnitude * (static_cast<double>(N) * 0x1p-50),
      [&] {
        double exactSum;
        return addsExactly(terms, exactSum);
      },
      extended);
}

// (Σ first) + (Σ second), each in order, for a formula that groups its terms so.
template <std::size_t N, std::size_t M, typename Formula>
inline float storeSum(const double (&first)[N], const double (&second)[M], Formula extended) {
  static_assert(N > 0 && M > 0);
  double firstMagnitude, secondMagnitude;
  const double a = addInOrder(first, firstMagnitude), b = addInOrder(second, secondMagnitude);
  return storeSettled(
      a + b, (firstMagnitude + secondMagnitude) * (static_cast<double>(N + M) * 0x1p-50),
      [&] {
        double x, y, sum;
        return addsExactly(first, x) && addsExactly(second, y) && addsExactly(x, y, sum);
      },
      extended);
}

}  // namespace torvek
