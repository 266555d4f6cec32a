// Reading the fields of a typed line: numbers (decimal, &H hexadecimal, &O octal) and texts
// (plain or quoted), separated by commas, each checked against the kind the prompt asks for.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvek {

enum class FieldKind { Number, Text };

struct FieldValue {
  float number = 0;
  std::string text;  // code page 437 bytes
};

enum class ParseOutcome {
  Accepted,
  Refused,       // "Redo from start" alone
  Overflow,      // "Overflow", then "Redo from start"
  TypeMismatch,  // "Type mismatch", then "Redo from start"
};
struct ParsedLine {
  ParseOutcome outcome = ParseOutcome::Refused;
  std::vector<FieldValue> values;  // one per field kind when accepted
};
ParsedLine parseFields(std::string_view line, std::span<const FieldKind> kinds);

}  // namespace torvek
