// Prompted line input: the line editor, reading the fields of a typed line, and the
// prompt-read-check loop with its refusal "Redo from start".
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key.h"
#include "screen/console.h"

namespace torvek {

enum class FieldKind { Number, Text };

struct FieldValue {
  float number = 0;
  std::string text;  // code page 437 bytes
};

// Reading the fields of a line.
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

// The line being typed.
inline constexpr std::size_t kMaxLineLength = 255;
struct InputLine {
  std::string text;
  std::size_t position = 0;  // edit position, 0 .. text.size()
  bool insert = false;
};

enum class EditOutcome { Continue, Accept, Break };
struct EditResult {
  EditOutcome outcome = EditOutcome::Continue;
  bool beep = false;
};
// Applies one key to the line (pure: the echo is the caller's).
EditResult applyKey(InputLine& line, Key key);

// Shows prompt and "? ", reads a line, checks it against kinds, and asks again until it is
// accepted. stayOnLine keeps the cursor on the entry line after ENTER.
std::vector<FieldValue> promptedInput(Console& console, std::string_view prompt, bool stayOnLine,
                                      std::span<const FieldKind> kinds);

}  // namespace torvek
