// The number text of the writers: 15 significant digits for CSV, JSON and the facts, six
// decimals for the table, and whole numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace torvek::reports {

// A double as 15 significant digits without trailing zeros, the correctly rounded decimal of
// its exact value (a tie to the even digit, as printf's "%.15g"), in fixed form ("0" for both
// zeros; outside 1e-5 <= |value| < 1e15 the shortest text that reads back as the same double).
void appendNumber(std::string& out, double value);
// The same text (at most 24 characters) written at `at`, which has room for kNumberRoom
// characters: it may use them all; returns the text's end.
inline constexpr std::size_t kNumberRoom = 40;
char* writeNumber(char* at, double value);

// A whole number.
void appendInteger(std::string& out, std::int64_t n);

// The text of "%.6f" for a finite |v| < 10^6 written at `text` (room for 24 characters) when
// its rounding is settled without the library; its length, or 0 when the library must write it.
std::size_t fixedSixText(double v, char* text);

}  // namespace torvek::reports
