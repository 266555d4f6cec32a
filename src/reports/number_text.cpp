// The number text of the writers.
#include "reports/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/shortest_text.h"

namespace torvek::reports {

namespace {

// 10^-5 to 10^19: kTens[k + 5] is 10^k, the double nearest it, exact from 10^0 on (5^19 is
// below 2^53).
constexpr double kTens[] = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,
                            1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12,
                            1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// 5^0 to 5^19.
constexpr auto kPowersOfFive = [] {
  std::array<std::uint64_t, 20> powers{1};
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 5;
  return powers;
}();

__extension__ using Wide = unsigned __int128;

// a * 10^decimals rounded to the nearest whole number, a tie to the even one, as the library's
// printf rounds the exact decimal expansion. A positive normal double is a 53-bit mantissa times
// a power of two, so the exact product is the mantissa times 5^decimals (below 2^98) over
// 2^shift: its whole part and its rest against the half are those of the integers. For
// 1e-5 <= a < 1e15 and 10^14 <= a * 10^decimals <= 10^15, the shift is 3 to 50.
std::uint64_t roundedScaled(double a, int decimals) {
  const auto bits = std::bit_cast<std::uint64_t>(a);
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
  const int shift = 1075 - static_cast<int>(bits >> 52) - decimals;
  const Wide product =
      static_cast<Wide>(mantissa) * kPowersOfFive[static_cast<std::size_t>(decimals)];
  const auto low = static_cast<std::uint64_t>(product);
  const auto high = static_cast<std::uint64_t>(product >> 64);
  const std::uint64_t whole = low >> shift | high << (64 - shift);
  // The rest at the top of a word, where the half is 2^63: up when it is over the half, or at
  // the half when the whole number is odd.
  const std::uint64_t rest = low << (64 - shift);
  return whole + (rest + (whole & 1) > std::uint64_t{1} << 63 ? 1 : 0);
}

// v < 10^8 as exactly eight digits, its two halves of four side by side.
inline void writeEightDigits(char* p, std::uint32_t v) {
  const std::uint32_t high = v / 10000, low = v % 10000;
  std::memcpy(p, kDigitPairs + 2 * (high / 100), 2);
  std::memcpy(p + 2, kDigitPairs + 2 * (high % 100), 2);
  std::memcpy(p + 4, kDigitPairs + 2 * (low / 100), 2);
  std::memcpy(p + 6, kDigitPairs + 2 * (low % 100), 2);
}

}  // namespace

// The text of "%.6f" for a finite |v| < 10^6, found on its millionths: v times 10^6 is within
// 2^-52 of itself from the exact product, and when no half lies within that of it the whole
// number of millionths nearest the exact product is the nearest to the double one; the
// library's text of the exact decimal expansion, rounded to six decimals, is then the same.
// Otherwise (a tie or all but one) nothing is written and 0 is given back, for the library.
std::size_t fixedSixText(double v, char* text) {
  const double scaled = std::fabs(v) * 1e6;  // below 10^12, an integer below 2^40 and a fraction
  const auto whole = static_cast<std::uint64_t>(scaled);
  const double fraction = scaled - static_cast<double>(whole);  // exact
  if (std::fabs(fraction - 0.5) <= scaled * 0x1p-52) return 0;
  const std::uint64_t millionths = whole + (fraction > 0.5 ? 1 : 0);
  char digits[24];
  char* p = digits + sizeof digits;
  auto units = static_cast<std::uint32_t>(millionths / 1000000);
  auto decimals = static_cast<std::uint32_t>(millionths % 1000000);
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t pair = decimals % 100;
    decimals /= 100;
    *--p = kDigitPairs[2 * pair + 1];
    *--p = kDigitPairs[2 * pair];
  }
  *--p = '.';
  do {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units != 0);
  if (v < 0) *--p = '-';
  const auto length = static_cast<std::size_t>(digits + sizeof digits - p);
  std::memcpy(text, p, length);
  return length;
}

void appendInteger(std::string& out, std::int64_t n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

char* writeNumber(char* q, double v) {
  if (v == 0) {
    *q++ = '0';
    return q;
  }
  if (!std::isfinite(v)) {
    const char* word = std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf";
    while (*word) *q++ = *word++;
    return q;
  }
  const double a = std::fabs(v);
  // Fifteen significant digits by one scaling and one rounding, settled exactly, cheaper than
  // the library's shortest form; outside this span the library does it.
  if (a < 1e-5 || a >= 1e15) {
    return writeShortestText(q, v);
  }
  // The digits before the point, -4 to 15, by exact comparisons with the powers of ten: from
  // 10^0 on they are exact doubles, and below it each 1e-k is the double just above 10^-k, so
  // that a < 1e-k holds just when a < 10^-k.
  int whole = 1;
  if (a >= 1) {
    while (whole < 15 && a >= kTens[whole + 5]) ++whole;
  } else {
    whole = 0;
    while (a < kTens[whole + 4]) --whole;
  }
  int decimals = 15 - whole;
  // a * 10^decimals lies in [10^14, 10^15]: rounded to a whole number of fifteen digits
  // (sixteen only for 10^15 itself, where the rounding carried), then written as sixteen digits
  // in two halves of eight; the sixteen after them are zeros, for the fixed-size copies below.
  const std::uint64_t m = roundedScaled(a, decimals);
  char d[32];
  writeEightDigits(d, static_cast<std::uint32_t>(m / 100000000));
  writeEightDigits(d + 8, static_cast<std::uint32_t>(m % 100000000));
  std::memset(d + 16, '0', 16);
  const int first = m < 1000000000000000 ? 1 : 0;  // the first significant digit
  // The trailing zeros of the decimals are dropped: the zero bytes of the digits less '0' at
  // the high end of each half, in memory order.
  std::uint64_t high, low;
  std::memcpy(&high, d, 8);
  std::memcpy(&low, d + 8, 8);
  high ^= 0x3030303030303030u;
  low ^= 0x3030303030303030u;
  const bool littleEndian = std::endian::native == std::endian::little;
  const auto zerosAtEnd = [&](std::uint64_t half) {
    return (littleEndian ? std::countl_zero(half) : std::countr_zero(half)) / 8;
  };
  const int trailing = low != 0 ? zerosAtEnd(low) : 8 + zerosAtEnd(high);
  const int dropped = std::min(trailing, decimals);
  const int end = 16 - dropped;
  decimals -= dropped;

  // The text: at most 23 characters; the copies of sixteen digits write up to 33 bytes from
  // the start, past the text's end, where the room allows.
  if (v < 0) *q++ = '-';
  const int point = end - decimals;  // the digits before it are the whole part
  if (point <= first) {
    *q++ = '0';
    *q++ = '.';
    std::memcpy(q, "0000", 4);  // |v| >= 1e-5: at most four zeros after the point
    q += first - point;
    std::memcpy(q, d + first, 16);
    return q + (end - first);
  }
  std::memcpy(q, d + first, 16);
  q += point - first;
  if (decimals > 0) {
    *q++ = '.';
    std::memcpy(q, d + point, 16);
    q += end - point;
  }
  return q;
}

void appendNumber(std::string& out, double v) {
  char text[kNumberRoom];
  out.append(text, writeNumber(text, v));
}

}  // namespace torvek::reports
