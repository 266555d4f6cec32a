// Prompted line input: the prompt-read-check loop that shows the entry as it is edited and asks
// again after a refused line.
#include "screen/line_input.h"

#include "base/fatal_error.h"
#include "platform/surface.h"

namespace torvek {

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
    EditResult result = applyKey(line, waitLineKey(console));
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

void pressEnterPrompt(Console& console, std::string_view text, PressEnter kind) {
  static constexpr FieldKind kOneNumber[] = {FieldKind::Number};
  if (kind == PressEnter::PromptOnLine) {
    promptedInput(console, text, true, kOneNumber);
    return;
  }
  printText(console, text, false);
  promptedInput(console, "", false, kOneNumber);
}

}  // namespace torvek
