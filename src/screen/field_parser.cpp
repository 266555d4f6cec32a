// Reading the fields of a typed line.
#include "screen/field_parser.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace torvek {

namespace {

// Skipped before a field, and ignored anywhere inside a decimal number.
bool isWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Walks a line from its start; at() gives '\0' past the end, which no rule accepts.
struct LineCursor {
  std::string_view line;
  std::size_t at = 0;

  bool atEnd() const { return at >= line.size(); }
  char peek() const { return atEnd() ? '\0' : line[at]; }
  void skipWhite() {
    while (!atEnd() && isWhite(line[at])) ++at;
  }
  void skipBlanks() {
    while (!atEnd() && line[at] == ' ') ++at;
  }
};

struct FieldRead {
  ParseOutcome outcome = ParseOutcome::Accepted;
  FieldValue value;
};

FieldRead refused(ParseOutcome outcome) {
  return FieldRead{outcome, {}};
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

// The whole numbers are 16-bit: &H0..&H7FFF are positive, &H8000..&HFFFF are the negative
// numbers of the same two's complement bits, and anything larger does not fit.
constexpr long kLargestUnsigned16 = 0xFFFF;

// After "&": "H" and hexadecimal digits, or "O" (or nothing) and octal digits.
FieldRead readBasedNumber(LineCursor& cursor) {
  int base = 8;
  char letter = cursor.peek();
  if (letter == 'H' || letter == 'h') {
    base = 16;
    ++cursor.at;
  } else if (letter == 'O' || letter == 'o') {
    ++cursor.at;
  }
  long value = 0;
  bool tooLarge = false;
  while (digitValue(cursor.peek()) < base) {
    value = value * base + digitValue(cursor.peek());
    if (value > kLargestUnsigned16) {
      tooLarge = true;
      value = 0;  // keeps the accumulator small; the field is refused anyway
    }
    ++cursor.at;
  }
  if (tooLarge) return refused(ParseOutcome::Overflow);
  if (value > 0x7FFF) value -= 0x10000;

  // A whole number in range takes any of the type marks.
  char mark = cursor.peek();
  if (mark == '!' || mark == '#' || mark == '%' || mark == '&') ++cursor.at;
  FieldRead read;
  read.value.number = static_cast<float>(value);
  return read;
}

// A decimal number: sign, digits with at most one point, an exponent, one type mark.
// Blanks, tabs and line feeds anywhere inside are ignored, so the digits are gathered into a
// clean text and converted in one go: strtof rounds that text straight to the nearest float.
FieldRead readDecimalNumber(LineCursor& cursor) {
  std::string clean;
  bool anyDigit = false;
  bool point = false;
  bool exponent = false;

  auto skipInside = [&] { cursor.skipWhite(); };
  if (cursor.peek() == '+' || cursor.peek() == '-') {
    clean += cursor.peek();
    ++cursor.at;
  }
  for (skipInside();; skipInside()) {
    char c = cursor.peek();
    if (isDigit(c)) {
      clean += c;
      anyDigit = true;
    } else if (c == '.' && !point) {
      clean += c;
      point = true;
    } else {
      break;
    }
    ++cursor.at;
  }
  // An exponent letter belongs to the number only behind a digit; a lone "E" is no number.
  char letter = cursor.peek();
  if (anyDigit && (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd')) {
    exponent = true;
    clean += 'e';
    ++cursor.at;
    skipInside();
    if (cursor.peek() == '+' || cursor.peek() == '-') {
      clean += cursor.peek();
      ++cursor.at;
    }
    bool exponentDigit = false;
    for (skipInside(); isDigit(cursor.peek()); skipInside()) {
      clean += cursor.peek();
      exponentDigit = true;
      ++cursor.at;
    }
    if (!exponentDigit) clean += '0';
  }

  float value = 0;
  if (anyDigit) {
    value = std::strtof(clean.c_str(), nullptr);
    // Beyond the float range strtof gives an infinity; an underflow to 0 or a denormal is
    // kept as it is, without a message.
    if (std::isinf(value)) return refused(ParseOutcome::Overflow);
  }

  bool whole = !point && !exponent;
  switch (cursor.peek()) {
    case '!':
    case '#':
      ++cursor.at;
      break;
    case '%':
      if (!whole || value < -32768.0f || value > 32767.0f) {
        return refused(ParseOutcome::TypeMismatch);
      }
      ++cursor.at;
      break;
    case '&':
      if (!whole) return refused(ParseOutcome::TypeMismatch);
      ++cursor.at;
      break;
    default:
      break;
  }
  FieldRead read;
  read.value.number = value;
  return read;
}

FieldRead readNumber(LineCursor& cursor) {
  cursor.skipWhite();
  if (cursor.peek() == '&') {
    ++cursor.at;
    return readBasedNumber(cursor);
  }
  return readDecimalNumber(cursor);
}

FieldRead readText(LineCursor& cursor) {
  cursor.skipWhite();
  FieldRead read;
  std::string_view rest = cursor.line.substr(cursor.at);
  if (!rest.empty() && rest.front() == '"') {
    std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) {
      read.value.text = std::string(rest.substr(1));
      cursor.at = cursor.line.size();
    } else {
      read.value.text = std::string(rest.substr(1, close - 1));
      cursor.at += close + 1;
    }
    return read;
  }
  std::size_t end = rest.find(',');
  if (end == std::string_view::npos) end = rest.size();
  std::string_view text = rest.substr(0, end);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  read.value.text = std::string(text);
  cursor.at += end;
  return read;
}

}  // namespace

ParsedLine parseFields(std::string_view line, std::span<const FieldKind> kinds) {
  LineCursor cursor{line};
  ParsedLine parsed;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    FieldRead read = kinds[i] == FieldKind::Number ? readNumber(cursor) : readText(cursor);
    if (read.outcome != ParseOutcome::Accepted) return ParsedLine{read.outcome, {}};
    parsed.values.push_back(std::move(read.value));

    cursor.skipBlanks();
    bool last = i + 1 == kinds.size();
    if (!last) {
      if (cursor.peek() != ',') return ParsedLine{ParseOutcome::Refused, {}};
      ++cursor.at;
    }
  }
  cursor.skipBlanks();
  if (!cursor.atEnd()) return ParsedLine{ParseOutcome::Refused, {}};
  parsed.outcome = ParseOutcome::Accepted;
  return parsed;
}

}  // namespace torvek
