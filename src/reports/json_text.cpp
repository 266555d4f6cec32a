// The JSON text of the writers.
#include "reports/json_text.h"

#include <cmath>

#include "base/shortest_text.h"
#include "reports/number_text.h"

namespace torvek::reports {

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char ch : text) {
    // Unsigned, so that the bytes of UTF-8 text above 0x7f do not count as below 0x20 and pass
    // through unchanged.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
}

void appendJsonNumber(std::string& out, double value, JsonDigits digits) {
  // Tested before the digits are chosen, so that both forms write null for an infinity or NaN.
  if (!std::isfinite(value)) {
    out += "null";
  } else if (digits == JsonDigits::Fifteen) {
    reports::appendNumber(out, value);
  } else {
    out += shortestText(value);
  }
}

void appendJsonPoint(std::string& out, analysis::Point p, JsonDigits digits) {
  out += '[';
  appendJsonNumber(out, p.x, digits);
  out += digits == JsonDigits::Fifteen ? "," : ", ";
  appendJsonNumber(out, p.y, digits);
  out += ']';
}

}  // namespace torvek::reports
