// The extended emulation on quadruple precision, checked against the x87 itself: every sum,
// difference, product, quotient and square root of operands on the 64-bit grid, near-ties too,
// rounds to the very value the hardware gives.
#include "base/rounded_quad.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#if defined(TORVEK_HAVE_QUADMATH) && LDBL_MANT_DIG == 64
#include <quadmath.h>

namespace torvek {
namespace {

__extension__ typedef __float128 Quad;

struct QuadmathOps {
  static Quad fma(Quad a, Quad b, Quad c) { return fmaq(a, b, c); }
  static Quad sqrt(Quad x) { return sqrtq(x); }
  static Quad cos(Quad x) { return cosq(x); }
  static Quad sin(Quad x) { return sinq(x); }
  static Quad atan(Quad x) { return atanq(x); }
  static Quad floor(Quad x) { return floorq(x); }
};
using Emulated = RoundedQuad<Quad, QuadmathOps>;

// A long double on the grid, as the emulation holds it (exact both ways).
Emulated toEmulated(long double x) {
  return Emulated::rounded(static_cast<Quad>(x));
}
bool same(long double expected, Emulated actual) {
  const long double got = static_cast<long double>(actual.quad());
  if (std::isnan(expected)) return std::isnan(got);
  return std::memcmp(&expected, &got, 10) == 0;  // sign, exponent and all 64 significand bits
}

// An operand of a random 64-bit significand, sign and binade.
long double randomOperand(std::mt19937_64& random, int exponentSpread) {
  const std::uint64_t significand = random() | (std::uint64_t{1} << 63);
  const int exponent = static_cast<int>(random() % (2 * exponentSpread + 1)) - exponentSpread;
  const long double x = std::ldexp(static_cast<long double>(significand), exponent - 63);
  return random() % 2 == 0 ? x : -x;
}

#define EXPECT_SAME_RESULT(op, a, b)                                                      \
  EXPECT_TRUE(same((a)op(b), toEmulated(a) op toEmulated(b)))                             \
      << std::hexfloat << static_cast<double>(a) << " " #op " " << static_cast<double>(b) \
      << " (first digits)"

TEST(RoundedQuad, ArithmeticOfRandomOperandsIsTheX87s) {
  std::mt19937_64 random(1987);
  for (int spread : {0, 3, 70, 300}) {  // sums of every overlap, cancellation, far-off addends
    for (int i = 0; i < 100000; ++i) {
      const long double a = randomOperand(random, spread), b = randomOperand(random, spread);
      EXPECT_SAME_RESULT(+, a, b);
      EXPECT_SAME_RESULT(-, a, b);
      EXPECT_SAME_RESULT(*, a, b);
      EXPECT_SAME_RESULT(/, a, b);
      const long double root = std::sqrt(std::fabs(a));
      ASSERT_TRUE(same(root, Emulated::squareRoot(toEmulated(std::fabs(a))))) << double(a);
    }
  }
}

// Exact results halfway between two grid values, and results a little off the middle by less
// than the quadruple can hold: rounded twice in a row they would go to the even neighbour.
TEST(RoundedQuad, ResultsNearTheMiddleOfTwoGridValuesRoundOnce) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    const int scale = static_cast<int>(random() % 200) - 100;
    const long double sign = random() % 2 == 0 ? 1 : -1;
    const long double ulp = 0x1p-63L;  // of the binade [1, 2)
    const std::uint64_t x = (random() % 64) | 1, z = 1 + random() % 63;
    const long double base =
        sign * std::ldexp(1 + ulp * static_cast<long double>(random() % 1024), scale);

    // half an ulp plus or minus a 2^-63th of it, and exactly half an ulp
    for (long double offset : {0.5L * ulp * (1 + ulp), 0.5L * ulp * (1 - ulp), 0.5L * ulp}) {
      const long double b = sign * std::ldexp(offset, scale);
      EXPECT_SAME_RESULT(+, base, b);
      EXPECT_SAME_RESULT(-, base, b);
      EXPECT_SAME_RESULT(-, base, -b);
    }
    // (1 + x ulp)(1.5 + 2 z ulp): a midpoint plus x z 2^-125, below the quadruple's resolution
    const long double a = sign * std::ldexp(1 + ulp * static_cast<long double>(x), scale);
    const long double c = std::ldexp(1.5L + 2 * ulp * static_cast<long double>(z), -scale / 2);
    EXPECT_SAME_RESULT(*, a, c);
    EXPECT_SAME_RESULT(*, a, std::ldexp(1.5L, -scale / 2));  // an exact tie: to even
    // 1.5 / (1 + z ulp): a midpoint minus 1.5 z ulp plus about 1.5 z^2 2^-126
    const long double d = std::ldexp(1 + ulp * static_cast<long double>(z), scale);
    EXPECT_SAME_RESULT(/, 1.5L * sign, d);
  }
}

TEST(RoundedQuad, OverflowInfinitiesAndNaNsAreTheX87s) {
  const long double big = LDBL_MAX, tiny = LDBL_MIN;
  const long double values[] = {big,
                                -big,
                                tiny,
                                -tiny,
                                0.0L,
                                -0.0L,
                                1.0L,
                                INFINITY,
                                -INFINITY,
                                NAN,
                                tiny * 0x1p-20L,
                                3 * tiny * 0x1p-62L};
  for (long double a : values) {
    for (long double b : values) {
      EXPECT_SAME_RESULT(+, a, b);
      EXPECT_SAME_RESULT(-, a, b);
      EXPECT_SAME_RESULT(*, a, b);
      EXPECT_SAME_RESULT(/, a, b);
    }
  }
}

TEST(RoundedQuad, ConversionsAreExactAndFloatStoresRoundOnce) {
  std::mt19937_64 random(99);
  for (int i = 0; i < 100000; ++i) {
    const long double a = randomOperand(random, 140);
    const Emulated e = toEmulated(a);
    ASSERT_EQ(static_cast<float>(a), static_cast<float>(e)) << double(a);
    ASSERT_EQ(static_cast<double>(a), static_cast<double>(e)) << double(a);
    const auto n = static_cast<std::int64_t>(random());
    ASSERT_TRUE(same(static_cast<long double>(n), Emulated{n})) << n;
    ASSERT_EQ(static_cast<std::int64_t>(std::trunc(a / 0x1p80L)),
              static_cast<std::int64_t>(toEmulated(std::trunc(a / 0x1p80L))));
  }
}

}  // namespace
}  // namespace torvek

#else
TEST(RoundedQuad, ArithmeticOfRandomOperandsIsTheX87s) {
  GTEST_SKIP() << "needs the x87 extended type and libquadmath to compare with";
}
#endif
