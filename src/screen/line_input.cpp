// Prompted line input: reading the fields of a typed line, the line editor's keys, and the
// prompt-read-check loop that shows the entry and asks again after a refused line.
#include "screen/line_input.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "base/fatal_error.h"
#include "platform/surface.h"

namespace torvek {

namespace {

// ---------------------------------------------------------------------------------------------
// Reading the fields of a line.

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

// ---------------------------------------------------------------------------------------------
// The line editor.

namespace {

bool isWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A typed character: overwrites, or is inserted (or appended at the end). False when the line
// is full and the character would lengthen it.
bool typeCharacter(InputLine& line, char c) {
  if (!line.insert && line.position < line.text.size()) {
    line.text[line.position++] = c;
    return true;
  }
  if (line.text.size() >= kMaxLineLength) return false;
  line.text.insert(line.position++, 1, c);
  return true;
}

// The start of the word before the position; the position stays when there is none.
void moveToPreviousWord(InputLine& line) {
  std::size_t at = line.position;
  while (at > 0 && !isWordCharacter(line.text[at - 1])) --at;
  if (at == 0) return;
  while (at > 0 && isWordCharacter(line.text[at - 1])) --at;
  line.position = at;
}

// The start of the word after the one at the position; the position stays when there is none.
void moveToNextWord(InputLine& line) {
  std::size_t at = line.position;
  const std::size_t size = line.text.size();
  while (at < size && isWordCharacter(line.text[at])) ++at;
  while (at < size && !isWordCharacter(line.text[at])) ++at;
  if (at < size) line.position = at;
}

EditResult applyExtendedKey(InputLine& line, std::uint8_t scan) {
  EditResult result;
  switch (scan) {
    case scancode::kLeft:
      if (line.position > 0) --line.position;
      break;
    case scancode::kRight:
      if (line.position < line.text.size()) {
        ++line.position;
      } else if (line.text.size() < kMaxLineLength) {
        line.text += ' ';
        ++line.position;
      } else {
        result.beep = true;
      }
      break;
    case scancode::kHome:
      line.position = 0;
      break;
    case scancode::kEnd:
      line.position = line.text.size();
      break;
    case scancode::kCtrlLeft:
      moveToPreviousWord(line);
      break;
    case scancode::kCtrlRight:
      moveToNextWord(line);
      break;
    case scancode::kCtrlEnd:
      line.text.erase(line.position);
      break;
    case scancode::kInsert:
      line.insert = !line.insert;
      break;
    case scancode::kDelete:
      if (line.position < line.text.size()) line.text.erase(line.position, 1);
      break;
    default:
      // The arrows up and down and every other key without a character code are refused;
      // the function keys are passed over in silence.
      result.beep = !isFunctionKey(scan);
      break;
  }
  return result;
}

}  // namespace

EditResult applyKey(InputLine& line, Key key) {
  if (key.extended()) return applyExtendedKey(line, key.scan);

  EditResult result;
  switch (key.code) {
    case keycode::kEnter:
      result.outcome = EditOutcome::Accept;
      break;
    case keycode::kCtrlC:
      result.outcome = EditOutcome::Break;
      break;
    case keycode::kBackspace:
      if (line.position > 0) {
        line.text.erase(--line.position, 1);
      } else if (!line.text.empty()) {
        line.text.erase(0, 1);
      }
      break;
    case keycode::kEscape:
    case keycode::kCtrlU:
      line.text.clear();
      line.position = 0;
      break;
    case keycode::kTab:
      do {
        if (!typeCharacter(line, ' ')) {
          result.beep = true;
          break;
        }
      } while (line.position % 8 != 0);
      break;
    default:
      if (key.code < 32 || key.code == 127) {
        result.beep = true;  // a control key the editor does not know
      } else if (!typeCharacter(line, static_cast<char>(key.code))) {
        result.beep = true;
      }
      break;
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// The prompted input.

namespace {

constexpr std::string_view kInputMarker = "? ";
constexpr std::string_view kRedoFromStart = "Redo from start";
constexpr std::string_view kBreakText = "*Break*";
constexpr std::string_view kTypeMismatch = "Type mismatch";

// A place on the grid; column 81 stands for a pending wrap behind column 80.
struct Cell {
  int row = 1;
  int column = 1;
};

Cell cursorCell(const Console& console) {
  return Cell{console.state.cursorRow, console.state.cursorColumn};
}

// Puts the cursor back onto a cell of the entry, a pending wrap included (which moveCursor
// does not allow).
void placeCursor(Console& console, Cell cell) {
  console.state.cursorRow = cell.row;
  console.state.cursorColumn = cell.column;
}

// The echo of the editor is not part of the transcript; the line is, once, at its end.
class EchoScope {
 public:
  explicit EchoScope(Console& console) : console_(console), before_(console.echoing) {
    console_.echoing = true;
  }
  ~EchoScope() { console_.echoing = before_; }
  EchoScope(const EchoScope&) = delete;
  EchoScope& operator=(const EchoScope&) = delete;

 private:
  Console& console_;
  bool before_;
};

// Where the entry stands on the screen: the cell of every character drawn so far (the longest
// the line has been), and the place behind the last of them. The cells are found by writing
// each new character through the console, so the entry wraps at the right edge and scrolls
// the text view like any other text; a scroll takes the cells drawn before it up with it.
// Characters already drawn are then rewritten in their cells, which never scrolls again.
struct EntryView {
  std::vector<Cell> cells;
  Cell end;

  // Where the character with this index goes (the end when it has never been drawn).
  Cell cellOf(std::size_t index) const { return index < cells.size() ? cells[index] : end; }
};

void drawNewCharacter(Console& console, EntryView& view, std::uint8_t code) {
  const int lastViewRow = console.state.rows - 1;
  const bool scrolls = view.end.column > console.state.columns && view.end.row >= lastViewRow;
  placeCursor(console, view.end);
  writeCharacter(console, code);
  if (scrolls) {
    // The last row of the grid lies outside the text view and does not move.
    for (Cell& cell : view.cells) {
      if (cell.row <= lastViewRow) --cell.row;
    }
  }
  view.cells.push_back(Cell{console.state.cursorRow, console.state.cursorColumn - 1});
  view.end = cursorCell(console);
}

// An entry of at most 255 characters spans at most 5 rows, so the scrolls it causes never take
// its own cells off the top of the view.
void redrawCharacter(Console& console, Cell cell, std::uint8_t code) {
  console.screen.putCharacter(cell.row, cell.column, code);
}

// Shows the line as it now is, blanks over the characters it has lost, and the cursor at the
// edit position.
void showEntry(Console& console, EntryView& view, const InputLine& line) {
  EchoScope echo(console);
  for (std::size_t i = 0; i < line.text.size(); ++i) {
    const auto code = static_cast<std::uint8_t>(line.text[i]);
    if (i < view.cells.size()) {
      redrawCharacter(console, view.cells[i], code);
    } else {
      drawNewCharacter(console, view, code);
    }
  }
  for (std::size_t i = line.text.size(); i < view.cells.size(); ++i) {
    redrawCharacter(console, view.cells[i], ' ');
  }
  placeCursor(console, view.cellOf(line.position));
}

// Ctrl+C: "*Break*" behind the typed text, then the stop of the program.
[[noreturn]] void breakInput(Console& console, const EntryView& view, const InputLine& line) {
  console.surface.discardTypeAhead();
  console.surface.transcribe(line.text);
  placeCursor(console, view.cellOf(line.text.size()));
  writeText(console, kBreakText);
  endLine(console);
  hitAnyKeyAndStop(console, exitstatus::kBreak);
}

// Reads one line with the editor; returns when ENTER is pressed, with the cursor where it
// then stands and the entry's cells in view.
InputLine readLine(Console& console, EntryView& view) {
  InputLine line;
  for (;;) {
    EditResult result = applyKey(line, waitKey(console));
    if (result.beep) console.surface.beep();
    if (result.outcome == EditOutcome::Break) breakInput(console, view, line);
    if (result.outcome == EditOutcome::Accept) return line;
    showEntry(console, view, line);
  }
}

}  // namespace

std::vector<FieldValue> promptedInput(Console& console, std::string_view prompt, bool stayOnLine,
                                      std::span<const FieldKind> kinds) {
  for (;;) {
    writeText(console, prompt);
    writeText(console, kInputMarker);
    EntryView view;
    view.end = cursorCell(console);
    const InputLine line = readLine(console, view);
    console.surface.transcribe(line.text);

    // The line is ended from the end of the entry, so that nothing after it can land on a
    // later screen line of a long entry when the cursor was moved back into it.
    const Cell entryEnd = view.cellOf(line.text.size());
    if (!stayOnLine) {
      placeCursor(console, entryEnd);
      endLine(console);
    }

    ParsedLine parsed = parseFields(line.text, kinds);
    if (parsed.outcome == ParseOutcome::Accepted) return std::move(parsed.values);

    if (stayOnLine) placeCursor(console, entryEnd);
    endLine(console);
    if (parsed.outcome == ParseOutcome::Overflow) {
      writeText(console, fatalmessage::kOverflow);
      endLine(console);
    } else if (parsed.outcome == ParseOutcome::TypeMismatch) {
      writeText(console, kTypeMismatch);
      endLine(console);
    }
    writeText(console, kRedoFromStart);
    endLine(console);
  }
}

}  // namespace torvek
