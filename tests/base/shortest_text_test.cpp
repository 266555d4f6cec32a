// The browser build's stand-in for the floating-point to_chars: the same text as the library's
// own for floats and doubles of every magnitude, where the library has it.
#include "base/shortest_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace torvek {
namespace {

// The expected side of every comparison below. Called with no format or precision, to_chars gives
// the shortest text that reads back as the same value.
template <class F>
std::string libraryText(F value) {
  // The longest shortest text of a double has 24 characters, as in -1.7976931348623157e+308.
  // to_chars writes no terminating zero, so the string is built from the two pointers.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

TEST(ShortestText, IsTheLibrarysTextForRandomFloatsAndDoubles) {
  std::mt19937_64 random(2026);
  for (int i = 0; i < 200000; ++i) {
    // Raw bit patterns spread the values over all exponents, subnormals included.
    const auto bits32 = static_cast<std::uint32_t>(random());
    float f;
    std::memcpy(&f, &bits32, sizeof f);
    // An exponent of all ones is an infinity or a NaN, so about one float in 256 is skipped.
    if (std::isfinite(f)) {
      ASSERT_EQ(printedShortestText(f), libraryText(f)) << bits32;
    }
    const std::uint64_t bits64 = random();
    double d;
    std::memcpy(&d, &bits64, sizeof d);
    if (std::isfinite(d)) {
      ASSERT_EQ(printedShortestText(d), libraryText(d)) << bits64;
    }
  }
}

TEST(ShortestText, IsTheLibrarysTextForTheNumbersOfATable) {
  const float floats[] = {
      0.0f,   -0.0f,           1.0f,   360.0f, 10.0f,     29.999998f, -1.7484557e-07f,
      1e20f,  123456790.0f,    0.001f, 1e-5f,  100000.0f, 1234567.0f, 3.4028235e38f,
      1e-45f, 1.17549435e-38f, 0.1f,   -2.5f,  65504.0f,  16777216.0f};
  for (float f : floats) EXPECT_EQ(printedShortestText(f), libraryText(f)) << libraryText(f);
  // Widened floats need more digits: 0.1f is 0.1 as a float but 0.10000000149011612 as a double.
  for (float f : floats) EXPECT_EQ(printedShortestText(double{f}), libraryText(double{f}));
  EXPECT_EQ(printedShortestText(std::numeric_limits<double>::max()),
            libraryText(std::numeric_limits<double>::max()));
  EXPECT_EQ(printedShortestText(std::numeric_limits<double>::denorm_min()),
            libraryText(std::numeric_limits<double>::denorm_min()));
}

}  // namespace
}  // namespace torvek
