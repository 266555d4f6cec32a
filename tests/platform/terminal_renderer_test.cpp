// The terminal renderer, checked through a small fake terminal that applies its output: the
// picture it leaves, and how few bytes an update takes.
#include "platform/terminal_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace torvek {
namespace {

// Understands exactly what the renderer may send (cursor moves, erasing, UTF-8 characters,
// autowrap off) and fails the test on anything else.
class FakeTerminal {
 public:
  // The fill stands for what was on the screen earlier. A fill other than a blank exposes cells
  // that the renderer failed to overwrite or erase.
  FakeTerminal(int rows, int columns, char32_t fill = U' ')
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows) * columns, fill) {}

  // Applies one piece of output, keeping the cells and the cursor from earlier calls, so updates
  // have to be applied in the order they were rendered. The checks inside do not stop the test; a
  // bad byte is reported and the rest is still applied.
  void apply(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const char ch = bytes[i];
      if (ch == '\x1b') {
        i = sequence(bytes, i);
      } else if (ch == '\r') {
        column_ = 0, ++i;
      } else if (ch == '\n') {
        EXPECT_LT(row_, rows_ - 1) << "a line feed on the last row scrolls";
        // A line feed keeps the column, so reaching the start of the next row also takes a
        // carriage return.
        row_ = std::min(row_ + 1, rows_ - 1), ++i;
      } else {
        char32_t character = 0;
        // decodeUtf8 returns how many bytes the character took, which moves the index past it.
        i += decodeUtf8(bytes.substr(i), character);
        EXPECT_GE(character, 0x20u) << "control byte " << static_cast<int>(character);
        cells_[static_cast<std::size_t>(row_) * columns_ + column_] = character;
        // With autowrap off the cursor stays in the last column after a character is put there,
        // and a further character would overwrite the same cell.
        column_ = std::min(column_ + 1, columns_ - 1);
      }
    }
  }

  std::string row(int row) const {  // 1-based, as UTF-8
    std::string text;
    for (int column = 0; column < columns_; ++column) {
      appendUtf8(text, cells_[static_cast<std::size_t>(row - 1) * columns_ + column]);
    }
    return text;
  }
  char32_t cell(int row, int column) const {
    return cells_[static_cast<std::size_t>(row - 1) * columns_ + column - 1];
  }
  int cursorRow() const { return row_ + 1; }
  int cursorColumn() const { return column_ + 1; }

 private:
  // Takes the index of the ESC byte and returns the index just after the final letter, where apply
  // goes on. A sequence without a final letter is reported and ends the input.
  std::size_t sequence(std::string_view bytes, std::size_t start) {
    EXPECT_LT(start + 1, bytes.size());
    EXPECT_EQ(bytes[start + 1], '[');
    std::size_t i = start + 2;
    // Starts with one zero so that digits have a place to go and a bare sequence still has a first
    // number. For ESC[12;5H the list grows from {0} to {12}, {12, 0} and {12, 5}.
    std::vector<int> numbers{0};
    bool given = false;
    while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
      if (bytes[i] == ';') {
        numbers.push_back(0);
      } else {
        numbers.back() = numbers.back() * 10 + (bytes[i] - '0');
        given = true;
      }
      ++i;
    }
    if (i >= bytes.size()) {
      ADD_FAILURE() << "sequence cut off";
      return i;
    }
    // A missing number and a zero both give the default, as terminals treat them in cursor moves.
    // ESC[H thus reads as row 1, column 1.
    const auto number = [&](std::size_t k, int absent) {
      return k < numbers.size() && numbers[k] != 0 ? numbers[k] : absent;
    };
    switch (bytes[i]) {
      case 'H':
        row_ = number(0, 1) - 1;
        // Sequences count from 1 and the fields from 0, so ESC[12;5H sets row_ to 11 and column_
        // to 4.
        column_ = number(1, 1) - 1;
        EXPECT_TRUE(row_ < rows_ && column_ < columns_) << "move off the screen";
        break;
      case 'C':
        column_ = std::min(column_ + number(0, 1), columns_ - 1);
        break;
      case 'K':
        // Erasing to the end of the row is accepted only without a number. The flag is needed
        // because number() cannot tell an explicit 0 from none. The cursor does not move.
        EXPECT_FALSE(given);
        std::fill(cells_.begin() + row_ * columns_ + column_,
                  cells_.begin() + (row_ + 1) * columns_, U' ');
        break;
      case 'J':
        // Only the form that erases the whole screen is accepted. The cursor stays where it was,
        // so the renderer has to place it itself.
        EXPECT_EQ(number(0, 0), 2);
        std::fill(cells_.begin(), cells_.end(), U' ');
        break;
      case 'm':
        // Accepts a reset of the attributes and nothing else; no attributes are stored, so the
        // cells stay as they are.
        EXPECT_EQ(number(0, 0), 0);
        break;
      default:
        ADD_FAILURE() << "unexpected sequence final " << bytes[i];
    }
    return i + 1;
  }

  int rows_;
  int columns_;
  std::vector<char32_t> cells_;
  // The cursor is kept 0-based, while cell, row, cursorRow and cursorColumn speak in 1-based
  // positions like Frame.
  int row_ = 0;
  int column_ = 0;
};

// Makes an empty screen of 80 columns, 8 pixels wide each. The characters are blanks but none is
// marked occupied: that mark separates a cell never written from one where a blank was written
// over a drawing.
Frame blankFrame(int rows, int cellHeight, bool graphics) {
  Frame frame;
  frame.rows = rows;
  frame.columns = 80;
  frame.cellHeight = cellHeight;
  frame.width = 640;
  frame.height = rows * cellHeight;
  frame.graphics = graphics;
  frame.pixels.assign(static_cast<std::size_t>(frame.width) * frame.height, 0);
  frame.characters.assign(static_cast<std::size_t>(frame.columns) * rows, ' ');
  frame.occupied.assign(frame.characters.size(), 0);
  return frame;
}

// Stores the bytes as code page 437 codes, without decoding, and marks the cells occupied.
// Positions are 1-based. Nothing wraps or clips, so the caller must keep the text within the row.
void write(Frame& frame, int row, int column, std::string_view text) {
  for (char ch : text) {
    const std::size_t index = static_cast<std::size_t>(row - 1) * frame.columns + (column - 1);
    frame.characters[index] = static_cast<std::uint8_t>(ch);
    frame.occupied[index] = 1;
    ++column;
  }
}

// The row as the terminal should show a text frame: characters where written, else blanks.
std::string expectedTextRow(const Frame& frame, int row) {
  std::string text;
  for (int column = 1; column <= frame.columns; ++column) {
    appendUtf8(text, frame.hasCharacter(row, column) ? cp437ToUnicode(frame.character(row, column))
                                                     : U' ');
  }
  return text;
}

// Returns the output of this one call in a fresh string, so its size can be measured. The renderer
// remembers what it sent before, so a second call gives only the update.
std::string render(TerminalRenderer& renderer, const Frame& frame, TerminalSize size) {
  std::string out;
  renderer.render(frame, size, out);
  return out;
}

// Rows come first, then columns. This is exactly the size of a text frame, so there is no margin
// to clear and no message to show.
constexpr TerminalSize kFitting{25, 80};

TEST(TerminalRendererTest, ShowsTheTextGridAndTheCursor) {
  Frame frame = blankFrame(25, 16, false);
  write(frame, 1, 1, "Enter the title");
  // Writing the last column and then going on to other rows shows whether the renderer copes with
  // a cursor that does not wrap.
  write(frame, 2, 80, "\xC9");           // a box corner in the last column
  write(frame, 25, 1, "\x01 last row");  // code 1 is shown as its glyph
  frame.cursorRow = 3;
  frame.cursorColumn = 5;
  TerminalRenderer renderer;
  FakeTerminal terminal(25, 80, U'#');  // whatever the terminal showed before
  terminal.apply(render(renderer, frame, kFitting));
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(terminal.row(row), expectedTextRow(frame, row)) << row;
  EXPECT_EQ(terminal.cell(2, 80), U'\u2554');
  EXPECT_EQ(terminal.cell(25, 1), U'\u263A');
  EXPECT_EQ(terminal.cursorRow(), 3);
  EXPECT_EQ(terminal.cursorColumn(), 5);
}

TEST(TerminalRendererTest, AnUnchangedFrameSendsNothing) {
  Frame frame = blankFrame(25, 16, false);
  write(frame, 4, 7, "Press ENTER to continue ...");
  frame.cursorRow = 4;
  frame.cursorColumn = 34;
  TerminalRenderer renderer;
  render(renderer, frame, kFitting);
  EXPECT_EQ(render(renderer, frame, kFitting), "");
}

TEST(TerminalRendererTest, OneChangedCellTakesAShortUpdate) {
  Frame frame = blankFrame(25, 16, false);
  write(frame, 10, 1, "THETA");
  frame.cursorRow = 3;
  frame.cursorColumn = 5;
  TerminalRenderer renderer;
  FakeTerminal terminal(25, 80);
  terminal.apply(render(renderer, frame, kFitting));
  write(frame, 10, 40, "X");
  const std::string update = render(renderer, frame, kFitting);
  terminal.apply(update);
  EXPECT_EQ(terminal.row(10), expectedTextRow(frame, 10));
  EXPECT_EQ(terminal.cursorRow(), 3);
  EXPECT_EQ(terminal.cursorColumn(), 5);
  // For example, ESC[10;40H is 8 bytes, the X is 1 and ESC[3;5H is 6, together 15.
  EXPECT_LE(update.size(), 16u) << "a move there, the character and a move back";
}

TEST(TerminalRendererTest, TypingAtTheCursorTakesOneBytePerCharacter) {
  Frame frame = blankFrame(25, 16, false);
  write(frame, 5, 1, "A0x,A0y ? ");
  frame.cursorRow = 5;
  frame.cursorColumn = 11;
  TerminalRenderer renderer;
  render(renderer, frame, kFitting);
  write(frame, 5, 11, "7");
  frame.cursorColumn = 12;
  // The first render left the terminal's cursor in column 11. Printing the 7 carries it to column
  // 12, where the frame now wants it, so no move may be sent.
  EXPECT_EQ(render(renderer, frame, kFitting), "7");
}

TEST(TerminalRendererTest, ClearingALineTakesFewBytes) {
  Frame frame = blankFrame(25, 16, false);
  write(frame, 12, 1, std::string(80, '='));
  frame.cursorRow = 1;
  frame.cursorColumn = 1;
  TerminalRenderer renderer;
  FakeTerminal terminal(25, 80);
  terminal.apply(render(renderer, frame, kFitting));
  // A fresh frame also puts the cursor fields back to their defaults, so the update may include a
  // cursor move.
  frame = blankFrame(25, 16, false);
  const std::string update = render(renderer, frame, kFitting);
  terminal.apply(update);
  EXPECT_EQ(terminal.row(12), std::string(80, ' '));
  // Too little for 80 blanks, so the row must go by an erase; ESC[K takes 3 bytes.
  EXPECT_LE(update.size(), 12u);
}

TEST(TerminalRendererTest, GraphicsCellsShowBrailleAndCharactersWin) {
  // A cell of 8 x 16 pixels becomes a Braille pattern of 2 x 4 dots, each covering 4 x 4 pixels. A
  // single lit pixel is enough to set its dot.
  Frame frame = blankFrame(30, 16, true);
  // A horizontal line through rows 2 of cells 1-3 at pixel line 16 + 5, so dot row 1.
  for (int x = 0; x < 24; ++x) frame.pixels[(16 + 5) * 640 + x] = 15;
  // A pixel in the right half of cell (2, 3) and the bottom dot row: dots 4-row 1 and 8.
  frame.pixels[(16 + 14) * 640 + 22] = 15;
  write(frame, 2, 2, "A");  // text over the drawing
  // Pixel column 40 lies in cell 40 / 8 + 1 = 6, the one that the blank is written to.
  frame.pixels[(16 + 3) * 640 + 40] = 15;
  write(frame, 2, 6, " ");  // a written blank erases the drawing
  frame.cursorRow = 1;
  frame.cursorColumn = 1;
  TerminalRenderer renderer;
  FakeTerminal terminal(30, 80);
  terminal.apply(render(renderer, frame, {30, 80}));
  // The line sets bits 0x02 and 0x10 above U+2800, which gives U+2812; in cell 3 the extra pixel
  // adds 0x80 for U+2892.
  EXPECT_EQ(terminal.cell(2, 1), U'\u2812');  // dots 2 and 5
  EXPECT_EQ(terminal.cell(2, 2), U'A');
  EXPECT_EQ(terminal.cell(2, 3), U'\u2892');  // dots 2, 5 and 8
  EXPECT_EQ(terminal.cell(2, 4), U' ');       // an empty pattern is a blank
  EXPECT_EQ(terminal.cell(2, 6), U' ');
  EXPECT_EQ(terminal.cell(1, 1), U' ');
}

// The renderer keeps no frame: a redraw (after a resize, on a terminal that lost its picture)
// shows the last frame again whole, at the new size, and nothing before any frame.
TEST(TerminalRendererTest, ARedrawShowsTheLastFrameAgainAtAnySize) {
  Frame frame = blankFrame(30, 16, true);
  // Steps of 3 put a pixel into each 4-pixel half of the cells in row 8, so the drawing spans the
  // full width.
  for (int x = 0; x < 640; x += 3) frame.pixels[(16 * 7 + 9) * 640 + x] = 15;
  write(frame, 12, 30, "THETA");
  frame.cursorRow = 12;
  frame.cursorColumn = 35;
  TerminalRenderer renderer;
  std::string nothing;
  renderer.redraw({30, 80}, nothing);
  EXPECT_EQ(nothing, "");
  FakeTerminal first(30, 80);
  first.apply(render(renderer, frame, {30, 80}));
  frame.pixels.assign(frame.pixels.size(), 0);  // the frame itself is not looked at again

  for (const TerminalSize size : {TerminalSize{30, 80}, TerminalSize{40, 100}}) {
    FakeTerminal again(size.rows, size.columns, U'x');
    std::string out;
    renderer.redraw(size, out);
    again.apply(out);
    for (int row = 1; row <= 30; ++row) {
      // Rows of the larger terminal are longer, so just the part as long as the first terminal's
      // row is compared. The lengths are in bytes, which works because equal characters take equal
      // bytes.
      EXPECT_EQ(again.row(row).substr(0, first.row(row).size()), first.row(row)) << "row " << row;
    }
    EXPECT_EQ(again.cursorRow(), first.cursorRow());
    EXPECT_EQ(again.cursorColumn(), first.cursorColumn());
  }
}

TEST(TerminalRendererTest, TheGlyphOfACell) {
  Frame text = blankFrame(25, 16, false);
  text.pixels[0] = 15;  // pixels of a text screen are not shown
  write(text, 1, 2, "\xB0");
  EXPECT_EQ(terminalGlyph(text, 1, 1), U' ');
  EXPECT_EQ(terminalGlyph(text, 1, 2), U'\u2591');
  // Cells 14 lines high, where four dot rows do not divide evenly; the first pixel must still
  // light dot 1, which is U+2801.
  Frame graphics = blankFrame(25, 14, true);
  graphics.pixels[0] = 15;
  EXPECT_EQ(terminalGlyph(graphics, 1, 1), U'\u2801');
  // The explicit length keeps the zero byte; a view built from the literal alone would be empty
  // and write nothing.
  write(graphics, 1, 1,
        std::string_view("\0", 1));  // code 0 written is a blank, and hides the drawing
  EXPECT_EQ(terminalGlyph(graphics, 1, 1), U' ');
}

TEST(TerminalRendererTest, ATooSmallTerminalShowsThePartWithTheCursorAndTheSizeNeeded) {
  Frame frame = blankFrame(30, 16, true);
  for (int row = 1; row <= 30; ++row) write(frame, row, 1, "row " + std::to_string(row));
  write(frame, 28, 70, "0123456789");
  frame.cursorRow = 28;
  frame.cursorColumn = 75;
  // 20 rows and 70 columns. The message takes the last row, which leaves 19 rows for the picture,
  // and it names the columns first.
  const TerminalSize small{20, 70};
  TerminalRenderer renderer;
  FakeTerminal terminal(20, 70);
  terminal.apply(render(renderer, frame, small));
  const std::string message = "TORVEK needs an 80 x 30 terminal (this one is 70 x 20)";
  // The message is 54 characters long, so 16 blanks must follow to clear the rest of the row.
  EXPECT_EQ(terminal.row(20), message + std::string(70 - message.size(), ' '));
  // The cursor's cell is on the terminal, under the terminal's cursor, with its neighbours.
  EXPECT_EQ(terminal.cell(terminal.cursorRow(), terminal.cursorColumn()), U'5');
  // The digits start in frame column 70, so column 75 holds the 5 and the 0 stands five cells to
  // its left.
  EXPECT_EQ(terminal.cell(terminal.cursorRow(), terminal.cursorColumn() - 5), U'0');
  // The cursor must not land on row 20, which belongs to the message.
  EXPECT_LT(terminal.cursorRow(), 20);

  // The view stays put while the cursor moves inside it.
  const int shownRow = terminal.cursorRow();
  frame.cursorRow = 27;
  terminal.apply(render(renderer, frame, small));
  // Frame row 27 is one above the last position; if the view had scrolled, the cursor would not
  // have moved by exactly one row.
  EXPECT_EQ(terminal.cursorRow(), shownRow - 1);
  EXPECT_EQ(terminal.row(20), message + std::string(70 - message.size(), ' '));

  // Going back to the top brings the top rows into view.
  frame.cursorRow = 1;
  frame.cursorColumn = 1;
  terminal.apply(render(renderer, frame, small));
  // The blank after the number tells row 1 from rows 10 to 19.
  EXPECT_EQ(terminal.row(1).substr(0, 6), "row 1 ");
  EXPECT_EQ(terminal.row(19).substr(0, 7), "row 19 ");
  EXPECT_EQ(terminal.cursorRow(), 1);
  EXPECT_EQ(terminal.cursorColumn(), 1);
}

TEST(TerminalRendererTest, ATerminalOfOneRowShowsOnlyTheMessage) {
  Frame frame = blankFrame(25, 16, false);
  write(frame, 1, 1, "text");
  TerminalRenderer renderer;
  FakeTerminal terminal(1, 30);
  terminal.apply(render(renderer, frame, {1, 30}));
  // The message is cut at the 30 columns there are, in the middle of a word, and must not run
  // over.
  EXPECT_EQ(terminal.row(1), "TORVEK needs an 80 x 25 termin");
}

TEST(TerminalRendererTest, ALargerTerminalOrAResizeRedrawsEverything) {
  Frame frame = blankFrame(25, 16, false);
  write(frame, 25, 71, "last cells");
  frame.cursorRow = 24;
  frame.cursorColumn = 1;
  TerminalRenderer renderer;
  render(renderer, frame, kFitting);
  // A new fake terminal full of # stands for the resized one, so the margin of 20 columns and the
  // rows below 25 have to be cleared too.
  FakeTerminal larger(40, 100, U'#');  // a resize leaves the terminal's cells unknown
  larger.apply(render(renderer, frame, {40, 100}));
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(larger.row(row), expectedTextRow(frame, row) + std::string(20, ' '));
  for (int row = 26; row <= 40; ++row) EXPECT_EQ(larger.row(row), std::string(100, ' '));

  // Size and frame are unchanged, so without this call the next render would send nothing and the
  // # cells would stay.
  renderer.invalidate();
  FakeTerminal same(40, 100, U'#');
  same.apply(render(renderer, frame, {40, 100}));
  EXPECT_EQ(same.row(25), expectedTextRow(frame, 25) + std::string(20, ' '));
  EXPECT_EQ(same.cursorRow(), 24);
}

TEST(TerminalRendererTest, ManyRandomUpdatesLeaveTheRightPicture) {
  // The fixed seed repeats the same run with the same standard library, so a failing round can be
  // looked at again.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> rowOf(1, 25), columnOf(1, 80), byteOf(1, 255), lengthOf(1, 12),
      kindOf(0, 9);
  Frame frame = blankFrame(25, 16, false);
  TerminalRenderer renderer;
  FakeTerminal terminal(25, 80);
  for (int round = 0; round < 300; ++round) {
    const int kind = kindOf(random);
    if (kind == 0) {
      frame = blankFrame(25, 16, false);  // a cleared screen
    } else {
      // Kind 0 clears the screen, 1 to 4 make one edit and 5 to 9 make up to 12. Kind 9 writes
      // blanks alone, which exercises erasing.
      const int edits = kind < 5 ? 1 : lengthOf(random);
      for (int e = 0; e < edits; ++e) {
        const int row = rowOf(random);
        const int column = columnOf(random);
        // Keeps the text inside the row, as write requires: from column 75 at most 81 - 75 = 6
        // characters fit.
        const int length = std::min(lengthOf(random), 81 - column);
        std::string text;
        for (int k = 0; k < length; ++k)
          text += static_cast<char>(kind == 9 ? ' ' : byteOf(random));
        write(frame, row, column, text);
      }
    }
    frame.cursorRow = rowOf(random);
    frame.cursorColumn = columnOf(random);
    // The same renderer and terminal serve all rounds, so a wrong idea of the terminal's contents
    // or cursor carries over into later updates.
    terminal.apply(render(renderer, frame, kFitting));
    for (int row = 1; row <= 25; ++row)
      ASSERT_EQ(terminal.row(row), expectedTextRow(frame, row))
          << "round " << round << ", row " << row;
    ASSERT_EQ(terminal.cursorRow(), frame.cursorRow) << round;
    ASSERT_EQ(terminal.cursorColumn(), frame.cursorColumn) << round;
  }
}

}  // namespace
}  // namespace torvek
