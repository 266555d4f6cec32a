// The shortest text of a float or double that reads back as the same value, in the form the
// C++ library's to_chars gives it (fixed or scientific, whichever is shorter, fixed on a tie):
// to_chars's own where the library has the floating-point one, else found with printf (the
// browser build's library).
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace torvek {

// The text found with printf: the fewest digits that read back.
template <class F>
requires std::is_floating_point_v<F> std::string printedShortestText(F value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  constexpr int kMaxDigits = std::is_same_v<F, float> ? 9 : 17;
  // The fewest significant digits that read back: printf rounds correctly, so the nearest
  // decimal of each length is tried, and the first that reads back is the shortest.
  char text[64];
  int digits = 1;
  for (;; ++digits) {
    std::snprintf(text, sizeof text, "%.*e", digits - 1, static_cast<double>(value));
    const F back = std::is_same_v<F, float> ? static_cast<F>(std::strtof(text, nullptr))
                                            : static_cast<F>(std::strtod(text, nullptr));
    if (back == value || digits == kMaxDigits) break;
  }
  // text is [-]D[.DDD]e(+|-)XX
  std::string mantissa;
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  for (; *p != 'e'; ++p) {
    if (*p != '.') mantissa += *p;
  }
  const int exponent = std::atoi(p + 1);
  const std::string sign = negative ? "-" : "";

  std::string scientific = sign + mantissa.substr(0, 1);
  if (mantissa.size() > 1) scientific += "." + mantissa.substr(1);
  const int magnitude = exponent < 0 ? -exponent : exponent;
  scientific += exponent < 0 ? "e-" : "e+";
  if (magnitude < 10) scientific += '0';
  scientific += std::to_string(magnitude);

  std::string fixed = sign;
  const int count = static_cast<int>(mantissa.size());
  if (exponent >= count - 1) {
    // A whole number is written with its exact digits, as the library does, not padded.
    char whole[400];
    std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(negative ? -value : value));
    fixed += whole;
  } else if (exponent >= 0) {
    fixed += mantissa.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
             mantissa.substr(static_cast<std::size_t>(exponent + 1));
  } else {
    fixed += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + mantissa;
  }
  return fixed.size() <= scientific.size() ? fixed : scientific;
}

// The shortest text.
template <class F>
requires std::is_floating_point_v<F> std::string shortestText(F value) {
#if defined(__cpp_lib_to_chars)
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
#else
  return printedShortestText(value);
#endif
}

// The same text written at `at`, which has room for 32 characters; returns its end.
template <class F>
requires std::is_floating_point_v<F>
char* writeShortestText(char* at, F value) {
#if defined(__cpp_lib_to_chars)
  return std::to_chars(at, at + 32, value).ptr;
#else
  const std::string text = printedShortestText(value);
  return std::copy(text.begin(), text.end(), at);
#endif
}

}  // namespace torvek
