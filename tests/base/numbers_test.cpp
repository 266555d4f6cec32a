// Stored results: the circular functions taken from the double library where that settles the
// float, and from the extended one where it does not, always as one extended rounding.
#include "base/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace torvek {
namespace {

bool sameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

struct SettleCase {
  double estimate;
  bool settled;
  float result;  // when settled
};

TEST(SettledFloat, OnlyAResultClearOfTheMiddleBetweenTwoFloatsIsSettled) {
  constexpr double kHalfUlpOfOne = 0x1p-24;  // the middle between 1 and the next float
  const SettleCase cases[] = {
      {1.0, true, 1.0f},
      {-0.0, true, -0.0f},
      {1.0 + kHalfUlpOfOne, false, 0},                         // exactly in the middle
      {1.0 + kHalfUlpOfOne + 0x1p-43, false, 0},               // within the margin of it
      {1.0 + kHalfUlpOfOne - 0x1p-43, false, 0},               // within it from below
      {1.0 + kHalfUlpOfOne + 0x1p-38, true, 1.0f + 0x1p-23f},  // beyond the margin: up
      {1.0 + kHalfUlpOfOne - 0x1p-38, true, 1.0f},             // beyond it below: down
      {-(0.75 + 0x1p-26), true, -0.75f},
      {std::nan(""), false, 0},
  };
  for (const SettleCase& c : cases) {
    float result = 12345.0f;
    EXPECT_EQ(rounding::settledFloat(c.estimate, result), c.settled) << c.estimate;
    if (c.settled) {
      EXPECT_TRUE(sameBits(result, c.result)) << c.estimate << " gave " << result;
    }
  }
}

// Arguments as the solver and the instant centre form them: floats of a few turns, products
// of a float of degrees and the degree factor, and extended quotients of any two floats.
TEST(StoredCircularFunctions, AgreeWithTheExtendedFunctionsRoundedOnce) {
  std::mt19937 random(1993);
  int checked = 0;
  for (int i = 0; i < 200000; ++i) {
    const float angle = std::ldexp(static_cast<float>(random() & 0xFFFFFF), -21) *
                        (random() % 2 == 0 ? 1.0f : -1.0f);
    ASSERT_TRUE(sameBits(storeCos(angle), storeFloat(ext::cos(wide(angle))))) << angle;
    ASSERT_TRUE(sameBits(storeSin(angle), storeFloat(ext::sin(wide(angle))))) << angle;
    ASSERT_TRUE(sameBits(storeAtan(angle), storeFloat(ext::atan(wide(angle))))) << angle;

    const float degrees = std::ldexp(static_cast<float>(random() & 0xFFFFFF), -14);
    const double radians = static_cast<double>(degrees) * static_cast<double>(kDegree);
    const Extended wideRadians = wide(degrees) * wide(kDegree);
    ASSERT_TRUE(sameBits(storeCos(radians), storeFloat(ext::cos(wideRadians)))) << degrees;
    ASSERT_TRUE(sameBits(storeSin(radians), storeFloat(ext::sin(wideRadians)))) << degrees;

    std::uint32_t bits[2] = {static_cast<std::uint32_t>(random()),
                             static_cast<std::uint32_t>(random())};
    float numerator, denominator;
    std::memcpy(&numerator, &bits[0], sizeof numerator);
    std::memcpy(&denominator, &bits[1], sizeof denominator);
    if (!std::isfinite(numerator) || !std::isfinite(denominator) || denominator == 0) continue;
    const Extended quotient = wide(numerator) / wide(denominator);
    ASSERT_TRUE(sameBits(storeAtan(quotient), storeFloat(ext::atan(quotient))))
        << numerator << " / " << denominator;
    ++checked;
  }
  EXPECT_GT(checked, 150000);
}

// Near a tie the double result cannot decide, and the extended one is used: cos(x) for the
// x whose cosine is closest to the middle between two floats among these.
TEST(StoredCircularFunctions, AResultNearATieIsWorkedOutAtExtendedPrecision) {
  std::mt19937 random(21);
  int unsettled = 0;
  for (int i = 0; i < 400000 && unsettled < 3; ++i) {
    const float angle = std::ldexp(static_cast<float>(random() & 0xFFFFFF), -22);
    float ignored;
    if (rounding::settledFloat(std::cos(static_cast<double>(angle)), ignored)) continue;
    ++unsettled;
    EXPECT_TRUE(sameBits(storeCos(angle), storeFloat(ext::cos(wide(angle))))) << angle;
  }
  EXPECT_GT(unsettled, 0) << "no argument came near a tie";
}

TEST(StoredCircularFunctions, AnArgumentWithoutAFiniteResultIsAnOverflow) {
  EXPECT_THROW(storeCos(std::nan("")), FatalError);
  EXPECT_THROW(storeAtan(Extended{std::nan("")}), FatalError);
}

}  // namespace
}  // namespace torvek
