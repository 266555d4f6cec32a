// The writers' fifteen significant digits against the library's printf, which rounds the exact
// decimal expansion of a double (a tie to the even digit): at random over every bit pattern
// and over the fixed span's exponents, at ties and their neighbours, and in every field of a
// long analysis.
#include "reports/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "reports/columns.h"
#include "reports/report_writers.h"

namespace torvek::reports {
namespace {

// The sanitizers make each number some ten times dearer: those builds take a tenth of the
// random sample.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRandomNumbers = 1000000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kRandomNumbers = 1000000;
#else
constexpr int kRandomNumbers = 10000000;
#endif
#else
constexpr int kRandomNumbers = 10000000;
#endif

// The text the writers owe for v: within 1e-5 <= |v| < 1e15 printf's "%.14e" digits (fifteen
// significant, correctly rounded) laid out in fixed form without trailing zeros; outside it
// the library's shortest text; "0" for both zeros.
std::string expectedText(double v) {
  if (v == 0) return "0";
  const double a = std::fabs(v);
  char text[64];
  if (!(a >= 1e-5 && a < 1e15)) {
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
  }
  std::snprintf(text, sizeof text, "%.14e", a);  // d.dddddddddddddde+XX
  std::string digits = text[0] + std::string(text + 2, 14);
  const int exponent = std::atoi(text + 17);
  digits.erase(digits.find_last_not_of('0') + 1);
  const std::string sign = v < 0 ? "-" : "";
  if (exponent < 0) {
    return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  const auto whole = static_cast<std::size_t>(exponent + 1);
  if (digits.size() <= whole) return sign + digits + std::string(whole - digits.size(), '0');
  return sign + digits.substr(0, whole) + "." + digits.substr(whole);
}

std::string written(double v) {
  char text[kNumberRoom];
  return std::string(text, writeNumber(text, v));
}

double fromBits(std::uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Bit patterns: every second one of any sign, exponent and mantissa (mostly beyond the fixed
// span, for the shortest text), the others with the exponents of the span and a little
// beyond it.
TEST(NumberText, IsPrintfsCorrectRoundingForRandomBitPatterns) {
  std::mt19937_64 random(20261230);
  std::uniform_int_distribution<std::uint64_t> spanExponent(1023 - 18, 1023 + 50);
  int inSpan = 0;
  for (int i = 0; i < kRandomNumbers; ++i) {
    std::uint64_t bits = random();
    if (i % 2 == 1) {
      bits = (bits & 0x800fffffffffffffu) | spanExponent(random) << 52;
    }
    const double v = fromBits(bits);
    if (!std::isfinite(v)) continue;
    inSpan += std::fabs(v) >= 1e-5 && std::fabs(v) < 1e15;
    const std::string text = written(v);
    ASSERT_EQ(text, expectedText(v)) << "bits " << bits;
  }
  EXPECT_GT(inSpan, kRandomNumbers / 3);
}

// Exact ties: k / 2^p whose decimal expansion k * 5^p has sixteen digits and ends in 5 lies
// half way between two fifteen-digit texts, and goes to the even one; the doubles just above
// and below it go up and down.
TEST(NumberText, TiesGoToTheEvenDigitAndTheirNeighboursAway) {
  std::mt19937_64 random(7);
  int ties = 0;
  for (int p = 1; p <= 20; ++p) {
    std::uint64_t five = 1;
    for (int i = 0; i < p; ++i) five *= 5;
    const std::uint64_t low = 1000000000000000 / five + 1, high = 9999999999999999 / five;
    std::uniform_int_distribution<std::uint64_t> pick(low, high);
    for (int n = 0; n < 2000; ++n) {
      const std::uint64_t k = pick(random) | 1;  // odd, so that k * 5^p ends in 5
      if (k > high) continue;
      const double v = std::ldexp(static_cast<double>(k), -p);  // exact: k < 2^53
      if (v < 1e-5 || v >= 1e15) continue;
      ++ties;
      const std::string decimal = std::to_string(k * five);  // the sixteen digits
      ASSERT_EQ(decimal.size(), 16u);
      ASSERT_EQ(decimal.back(), '5');
      for (double w : {v, -v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)}) {
        ASSERT_EQ(written(w), expectedText(w)) << "k " << k << " p " << p;
      }
      // The tie's fifteen digits, found in integers, end in an even digit.
      std::uint64_t fifteen = k * five / 10;
      fifteen += fifteen % 2;
      std::string digits;
      for (char c : written(v)) {
        if (c != '.' && !(digits.empty() && c == '0')) digits += c;
      }
      std::string owed = std::to_string(fifteen);
      owed.erase(owed.find_last_not_of('0') + 1);
      digits.erase(digits.find_last_not_of('0') + 1);
      ASSERT_EQ(digits, owed) << "k " << k << " p " << p;
    }
  }
  EXPECT_GT(ties, 20000);
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c :
       {Case{123456789012345.5, "123456789012346"}, Case{123456789012344.5, "123456789012344"},
        Case{12345678901234.25, "12345678901234.2"}, Case{12345678901234.75, "12345678901234.8"},
        Case{0.1000000000000005, "0.100000000000001"}, Case{999999999999999.5, "1000000000000000"},
        Case{-7.7999999999999545, "-7.79999999999995"}}) {
    EXPECT_EQ(written(c.value), c.text) << c.value;
    EXPECT_EQ(written(c.value), expectedText(c.value)) << c.value;
  }
}

// Every field of a long run's CSV (36,001 rows of every column) is the owed text of its value,
// and so are the facts' numbers.
TEST(NumberText, EveryFieldOfALongRunIsCorrectlyRounded) {
  const Linkage linkage{
      {0, 0}, {1, 0}, {4, 0}, {3.6666666666666667, 2.9814239699997196}, {2.5, 1.5}};
  Motion motion;
  motion.driver = Driver::Crank;
  motion.stepDegrees = 0.01;
  const AnalysisReport report{linkage, motion, linkageFacts(linkage, motion)};
  ASSERT_TRUE(report.facts.crankRocker);
  std::vector<Position> positions;
  std::ostringstream csv;
  const std::unique_ptr<AnalysisWriter> writer = makeCsvWriter(csv);
  writer->begin(report);
  const Summary summary = analyseMotion(linkage, report.facts, motion, [&](const Position& p) {
    positions.push_back(p);
    writer->position(p);
  });
  writer->end(summary);
  ASSERT_EQ(positions.size(), 36001u);
  const std::string text = csv.str();
  std::string_view rest(text);
  rest.remove_prefix(rest.find('\n') + 1);  // the header
  const ColumnList& columns = defaultColumns();
  std::size_t fields = 0;
  for (const Position& p : positions) {
    const std::string_view row = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(row.size() + 1);
    std::size_t from = 0;
    for (const Column* col : columns) {
      const std::size_t comma = std::min(row.find(',', from), row.size());
      const std::string_view field = row.substr(from, comma - from);
      from = comma + 1;
      if (col->present && !col->present(p)) {
        ASSERT_TRUE(field.empty()) << col->name;
        continue;
      }
      ASSERT_EQ(field, expectedText(col->value(p))) << col->name << " step " << p.step;
      ++fields;
    }
  }
  EXPECT_TRUE(rest.empty());
  EXPECT_GT(fields, 1000000u);

  std::ostringstream facts;
  const std::unique_ptr<AnalysisWriter> factsWriter = makeFactsCsvWriter(facts);
  factsWriter->begin(report);
  factsWriter->end(summary);
  const CrankRockerFacts& k = *report.facts.crankRocker;
  for (const auto& [name, value] :
       {std::pair{"rocker_extreme_1_crank,", k.toggles[0].crankAngle},
        {"rocker_extreme_2_px,", k.toggles[1].p.x},
        {"rocker_swing,", k.swingDegrees},
        {"time_ratio,", k.timeRatio},
        {"transmission_smallest,", summary.smallestTransmission.angle},
        {"transmission_largest_at_driver,", summary.largestTransmission.driverAngle}}) {
    EXPECT_NE(facts.str().find(std::string("\n") + name + expectedText(value) + ","),
              std::string::npos)
        << name << "\n"
        << facts.str();
  }
}

}  // namespace
}  // namespace torvek::reports
