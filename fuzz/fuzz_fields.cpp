// Fuzzes the reading of a typed line's fields with the field kinds the prompts ask for.
// The first byte picks the kinds, the rest is the line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "screen/line_input.h"

namespace {

using torvek::FieldKind;
using torvek::ParseOutcome;
using torvek::fuzz::check;

constexpr FieldKind kOneNumber[] = {FieldKind::Number};
constexpr FieldKind kTwoNumbers[] = {FieldKind::Number, FieldKind::Number};
constexpr FieldKind kOneText[] = {FieldKind::Text};

// 0: a one-number prompt (display, range, ENTER waits), 1: a point, 2: a yes/no question;
// 3: a mix of up to three kinds from the high bits, for the seams between kinds.
std::vector<FieldKind> kindsFor(std::uint8_t selector) {
  switch (selector & 3) {
    case 0:
      return {std::begin(kOneNumber), std::end(kOneNumber)};
    case 1:
      return {std::begin(kTwoNumbers), std::end(kTwoNumbers)};
    case 2:
      return {std::begin(kOneText), std::end(kOneText)};
    default: {
      std::vector<FieldKind> kinds;
      const int count = 1 + (selector >> 2) % 3;
      for (int i = 0; i < count; ++i) {
        kinds.push_back((selector >> (4 + i)) & 1 ? FieldKind::Text : FieldKind::Number);
      }
      return kinds;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<FieldKind> kinds = kindsFor(data[0]);
  const std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
  const torvek::ParsedLine parsed = torvek::parseFields(line, kinds);

  bool anyNumber = false;
  for (FieldKind kind : kinds) anyNumber = anyNumber || kind == FieldKind::Number;
  if (parsed.outcome != ParseOutcome::Accepted) {
    check(parsed.values.empty(), "a refused line delivers no values");
    check(parsed.outcome == ParseOutcome::Refused || anyNumber,
          "only a number field can overflow or mismatch its type mark");
    return 0;
  }
  check(parsed.values.size() == kinds.size(), "an accepted line has one value per field");
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] == FieldKind::Number) {
      check(std::isfinite(parsed.values[i].number), "an accepted number is finite");
    } else {
      check(parsed.values[i].text.size() <= line.size(), "a text comes from the line");
      check(line.find(parsed.values[i].text) != std::string_view::npos,
            "a text is a piece of the line");
    }
  }
  return 0;
}
