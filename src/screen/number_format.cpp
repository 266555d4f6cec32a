// The console's number formats, worked out on the decimal digits of the value.
#include "screen/number_format.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace torvek {

namespace {

// Adds one unit in the last place of a string of decimal digits; returns true on a carry out
// of the first digit (the string is then all zeros).
bool incrementDigits(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

std::string twoDigitExponent(int exponent) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return text;
}

// The exact decimal expansion of a float: integer digits (no leading zeros, empty below 1)
// and the digits after the point. A float's expansion ends long before 60 places matter to
// any rounding made here (its distance from a boundary is at least 2^-149).
void exactDigits(float magnitude, std::string& integerDigits, std::string& fraction) {
  char text[128];
  std::snprintf(text, sizeof text, "%.60f", static_cast<double>(magnitude));
  const std::string all = text;
  const std::size_t point = all.find('.');
  integerDigits = all.substr(0, point);
  fraction = all.substr(point + 1);
  if (integerDigits == "0") integerDigits.clear();
}

}  // namespace

std::string standardNumberText(float value) {
  if (!std::isfinite(value)) return std::isnan(value) ? " NaN" : (value < 0 ? "-INF" : " INF");
  if (value == 0) return " 0";
  const std::string sign = value < 0 ? "-" : " ";

  // Sixteen significant digits, then seven of them, a half going away from zero.
  char text[64];
  std::snprintf(text, sizeof text, "%.15e", std::fabs(static_cast<double>(value)));
  const std::string expansion = text;  // d.ddddddddddddddde+XX
  std::string digits = expansion.substr(0, 1) + expansion.substr(2, 15);
  int firstPower = std::stoi(expansion.substr(expansion.find('e') + 1));
  std::string d = digits.substr(0, 7);
  if (digits[7] >= '5' && incrementDigits(d)) {
    d = "1000000";
    ++firstPower;
  }
  while (d.size() > 1 && d.back() == '0') d.pop_back();
  const int n = static_cast<int>(d.size());
  const int e = firstPower - (n - 1);  // the power of ten of the last digit

  if (e < -7 || e + n > 7) {
    std::string out = sign + d.substr(0, 1);
    if (n > 1) out += "." + d.substr(1);
    return out + "E" + twoDigitExponent(e + n - 1);
  }
  const int k = e + n;  // digits before the point
  if (k <= 0) return sign + "." + std::string(static_cast<std::size_t>(-k), '0') + d;
  if (k >= n) return sign + d + std::string(static_cast<std::size_t>(k - n), '0');
  return sign + d.substr(0, k) + "." + d.substr(k);
}

// "000" to "999", three characters each.
constexpr std::array<char, 3000> kThreeDigits = [] {
  std::array<char, 3000> digits{};
  for (int i = 0; i < 1000; ++i) {
    digits[static_cast<std::size_t>(3 * i)] = static_cast<char>('0' + i / 100);
    digits[static_cast<std::size_t>(3 * i + 1)] = static_cast<char>('0' + i / 10 % 10);
    digits[static_cast<std::size_t>(3 * i + 2)] = static_cast<char>('0' + i % 10);
  }
  return digits;
}();

// Worked out on the thousandths: a float times 1000 is exact in a double (24 + 10 significant
// bits), and rounding it to a whole number of thousandths, a half away from zero, is what
// rounding its decimal expansion does.
std::size_t fixedTableField(float value, char* field) {
  const double magnitude = std::fabs(static_cast<double>(value));
  if (!(magnitude < 1e6)) return 0;
  // Below 2^30, with no bit under 2^-23: adding a half is exact, and truncating the sum is
  // the rounding.
  const auto thousandths = static_cast<std::uint32_t>(magnitude * 1000.0 + 0.5);
  std::uint32_t whole = thousandths / 1000;
  const std::uint32_t decimals = thousandths % 1000;
  const bool negative = value < 0;

  // The common field, seven places: the digits from a table of three, no division by ten.
  if (whole < 1000) {
    const int digits = whole >= 100 ? 3 : whole >= 10 ? 2 : 1;  // "0" for none
    if (digits + (negative ? 1 : 0) <= 3) {
      const char* const w = kThreeDigits.data() + 3 * whole;
      const char* const d = kThreeDigits.data() + 3 * decimals;
      std::memcpy(field, "   .    ", 8);
      field[4] = d[0];
      field[5] = d[1];
      field[6] = d[2];
      field[2] = w[2];
      if (digits >= 2) field[1] = w[1];
      if (digits == 3) field[0] = w[0];
      if (negative) field[2 - digits] = '-';
      return 7;
    }
  }

  // The whole digits (none below 1) and with them the length, so that the field is written in
  // place: blanks first, then from the right three decimals, the point, the whole part ("0"
  // for none), the sign, and the "%" of a field that does not fit.
  int k = 0;
  for (std::uint32_t rest = whole; rest != 0; rest /= 10) ++k;
  const int s = negative ? 1 : 0;
  if (k + s > 7) return 0;
  const bool overflows = k + s > 3;
  const int used = (k == 0 ? 1 : k) + s + 4;  // digits, sign, point and decimals
  const int length = overflows ? used + 1 : 7;
  std::memcpy(field, "        ", 8);  // the blanks before a short field, in one store
  char* p = field + length;
  *--p = static_cast<char>('0' + decimals % 10);
  *--p = static_cast<char>('0' + decimals / 10 % 10);
  *--p = static_cast<char>('0' + decimals / 100);
  *--p = '.';
  if (k == 0) *--p = '0';
  for (; whole != 0; whole /= 10) *--p = static_cast<char>('0' + whole % 10);
  if (negative) *--p = '-';
  if (overflows) *--p = '%';
  return static_cast<std::size_t>(length);
}

void appendTableFieldText(float value, std::string& text) {
  char field[kFixedFieldMax];
  if (const std::size_t length = fixedTableField(value, field); length != 0) {
    text.append(field, length);
    return;
  }
  text += tableFieldText(value);
}

std::string tableFieldText(float value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "%NaN" : (value < 0 ? "%-INF" : "%INF");
  if (char field[kFixedFieldMax]; const std::size_t length = fixedTableField(value, field)) {
    return std::string(field, length);
  }
  const bool negative = value < 0;
  std::string integerDigits;
  std::string fraction;
  exactDigits(std::fabs(value), integerDigits, fraction);

  // Three decimals, a half going away from zero.
  std::string rounded = (integerDigits.empty() ? "0" : integerDigits) + fraction.substr(0, 3);
  if (fraction[3] >= '5' && incrementDigits(rounded)) rounded.insert(0, "1");
  std::string whole = rounded.substr(0, rounded.size() - 3);
  const std::string decimals = rounded.substr(rounded.size() - 3);
  if (whole == "0") whole.clear();

  const int k = static_cast<int>(whole.size());
  const int s = negative ? 1 : 0;
  const std::string minus = negative ? "-" : "";
  if (k + s <= 3) {
    const std::string text = minus + (whole.empty() ? "0" : whole) + "." + decimals;
    return std::string(7 - text.size(), ' ') + text;
  }
  if (k + s - 3 <= 4) return "%" + minus + whole + "." + decimals;

  // Five significant digits as dd.ddd and the power of ten that goes with them.
  std::string significant = integerDigits.substr(0, 5);
  int exponent = static_cast<int>(integerDigits.size()) - 2;
  if (integerDigits[5] >= '5' && incrementDigits(significant)) {
    significant = "10000";
    ++exponent;
  }
  return "%" + std::string(negative ? "-" : " ") + significant.substr(0, 2) + "." +
         significant.substr(2) + "E" + twoDigitExponent(exponent);
}

}  // namespace torvek
