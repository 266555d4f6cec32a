// The console's output side: wrap, line ends, scrolling, item fit, cursor moves, fatal stops.
#include "screen/console.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace torvek {
namespace {

using testing::trimmed;

using testing::rowText;
using testing::ScriptedSurface;

// Each test drives the console through its free functions, then checks the result in one of three
// places: the rows of the frame, the cursor in console.state, or the transcript the surface keeps.
// The surface stands before the console because members are constructed in order and the console
// is built from it. Every test gets a new fixture, so output starts at row 1, column 1.
struct ConsoleFixture : ::testing::Test {
  ScriptedSurface surface;
  Console console{surface};
  std::string row(int r) { return trimmed(rowText(console.screen.frame(), r)); }
};

// Eighty characters fill row 1 and leave the wrap pending, so the item's line end completes that
// wrap and adds no second line. "next" therefore lands on row 2, and its own line end puts the
// cursor on row 3.
TEST_F(ConsoleFixture, EightyCharacterItemWithLineEndLeavesNoEmptyLine) {
  printText(console, std::string(80, 'x'), true);
  printText(console, "next", true);
  EXPECT_EQ(row(1), std::string(80, 'x'));
  EXPECT_EQ(row(2), "next");
  EXPECT_EQ(console.state.cursorRow, 3);
}

TEST_F(ConsoleFixture, PendingWrapContinuesOnTheNextLine) {
  writeText(console, std::string(80, 'a'));
  // Column 81 is one past the last cell: the cursor stays on the full row until another character
  // arrives.
  EXPECT_EQ(console.state.cursorColumn, 81);
  EXPECT_EQ(console.state.cursorRow, 1);
  writeText(console, "b");
  EXPECT_EQ(row(2), "b");
  EXPECT_EQ(console.state.cursorColumn, 2);
}

// printText moves an item down whole when it does not fit, whereas writeText splits its text at
// the right edge.
TEST_F(ConsoleFixture, ItemThatDoesNotFitStartsOnTheNextLine) {
  moveCursor(console, 1, 75);
  printText(console, "abcdefg", false);  // 7 characters, 6 columns left
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(2), "abcdefg");
}

// Columns 76 to 80 hold all five characters. From column 77 the four visible ones would still fit,
// so the move to row 3 shows that the trailing blank is counted.
TEST_F(ConsoleFixture, NumberFitTestCountsItsTrailingBlank) {
  moveCursor(console, 1, 76);
  printNumber(console, 360.0f, false);  // " 360 " is 5 characters, 5 columns left: fits
  EXPECT_EQ(row(1), std::string(75, ' ') + " 360");
  moveCursor(console, 2, 77);
  printNumber(console, 360.0f, false);  // 4 columns left: starts on the next line
  EXPECT_EQ(row(3), " 360");
}

// The text view is rows 1 to 24 here. Row 25 can be reached by moveCursor but does not take part
// in scrolling, so "bottom" stays while the rows above move up by one and row 24 comes out empty.
TEST_F(ConsoleFixture, LineEndOnLastViewRowScrollsAndLeavesLastRowAlone) {
  moveCursor(console, 25, 1);
  writeText(console, "bottom");
  for (int r = 1; r <= 24; ++r) {
    moveCursor(console, r, 1);
    writeText(console, "row " + std::to_string(r));
  }
  moveCursor(console, 24, 10);
  endLine(console);
  EXPECT_EQ(row(1), "row 2");
  EXPECT_EQ(row(23), "row 24");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(25), "bottom");
  EXPECT_EQ(console.state.cursorRow, 24);
  EXPECT_EQ(console.state.cursorColumn, 1);
}

// Mode 12 has 30 rows and its view ends at row 29. A line end on row 30 scrolls rows 1 to 29,
// which drops "top", and brings the cursor back into the view at row 29.
TEST_F(ConsoleFixture, LineEndOnRowBelowTheViewAlsoScrollsTheView) {
  setScreenMode(console, 12);
  moveCursor(console, 1, 1);
  writeText(console, "top");
  moveCursor(console, 30, 1);
  writeText(console, "last");
  endLine(console);
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(30), "last");
  EXPECT_EQ(console.state.cursorRow, 29);
}

// Grid row 2 starts at y = 14, so the pixel at y = 17 must move up one cell to y = 3 and leave
// background behind. The pixel at y = 337 lies in row 25 and must stay.
TEST_F(ConsoleFixture, ScrollMovesPixelsOfTheTextViewInGraphicsModes) {
  setScreenMode(console, 9);                    // 14-pixel cells
  console.screen.setPixel(5, 14 + 3, 15);       // row 2 of the grid
  console.screen.setPixel(5, 24 * 14 + 1, 15);  // row 25, outside the view
  moveCursor(console, 24, 1);
  endLine(console);
  EXPECT_EQ(console.screen.pixel(5, 3), 15);
  EXPECT_EQ(console.screen.pixel(5, 14 + 3), 0);
  EXPECT_EQ(console.screen.pixel(5, 24 * 14 + 1), 15);
}

TEST_F(ConsoleFixture, LineEndWithPendingWrapGivesOneNewLine) {
  writeText(console, std::string(80, 'w'));
  endLine(console);
  EXPECT_EQ(console.state.cursorRow, 2);
  EXPECT_EQ(console.state.cursorColumn, 1);
}

// A blank has no foreground pixels, so the lit 8 by 16 cell can go dark only if writing a
// character also paints its background.
TEST_F(ConsoleFixture, TextIsDrawnOpaquelyInGraphicsModes) {
  setScreenMode(console, 12);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) console.screen.setPixel(x, y, 15);
  writeText(console, " ");
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(console.screen.pixel(x, y), 0) << x << "," << y;
}

struct CursorCase {
  int mode;
  int row;
  int column;
  bool accepted;
};

// The row limit follows the mode: 25 is the last row in mode 9, 30 in mode 12. Both last rows lie
// below the scrolling view and are still accepted.
TEST_F(ConsoleFixture, MoveCursorRangeChecks) {
  const CursorCase cases[] = {
      {9, 25, 1, true},   {12, 30, 80, true}, {9, 0, 1, false}, {9, 26, 1, false},
      {12, 1, 81, false}, {12, 31, 1, false}, {9, 1, 0, false},
  };
  for (const CursorCase& c : cases) {
    setScreenMode(console, c.mode);
    if (c.accepted) {
      EXPECT_NO_THROW(moveCursor(console, c.row, c.column));
      EXPECT_EQ(console.state.cursorRow, c.row);
    } else {
      try {
        moveCursor(console, c.row, c.column);
        // ADD_FAILURE records the failure and goes on, so the remaining cases still run.
        ADD_FAILURE() << "moveCursor(" << c.row << ", " << c.column << ") accepted";
      } catch (const FatalError& e) {
        EXPECT_EQ(e.message, "Illegal function call");
      }
    }
  }
}

TEST_F(ConsoleFixture, FatalStopShowsMessageAndWaitsForAKey) {
  setScreenMode(console, 12);
  printText(console, "before", false);
  // The key is queued first because stopWithError waits for one before it leaves by throwing
  // ProgramExit.
  surface.type("k");
  try {
    // The two numbers are printed as four hexadecimal digits each, zeros included: 0x0042 appears
    // as 0042.
    stopWithError(console, FatalError{"Overflow", 0x1A4C, 0x0042});
    FAIL() << "stopWithError returned";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
  }
  // The screen is the text screen again; the transcript shows what was on the screen.
  EXPECT_EQ(console.screen.mode(), ScreenMode::Text);
  EXPECT_EQ(surface.transcript,
            "before\nOverflow in module TORVEK   at address 1A4C:0042\n\n"
            "Hit any key to return to system\n");
}

// Clearing covers the whole grid, row 25 too, unlike a scroll.
TEST_F(ConsoleFixture, ClearScreenPutsCursorHomeAndEmptiesTheGrid) {
  printText(console, "text", true);
  moveCursor(console, 25, 3);
  writeText(console, "x");
  clearScreen(console);
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(25), "");
  EXPECT_EQ(console.state.cursorRow, 1);
  EXPECT_EQ(console.state.cursorColumn, 1);
}

// The format is a blank and a seven-character field, so nine numbers take 72 columns and stay on
// one row. It is reused for each number until the one printed with a line end, which also drops
// it.
TEST_F(ConsoleFixture, FormattedPrintWritesNineFieldsOfEightCharacters) {
  beginFormattedPrint(console, " ###.###");
  for (int i = 0; i < 8; ++i) printNumber(console, static_cast<float>(i), false);
  printNumber(console, -1.5f, true);
  EXPECT_EQ(row(1), "   0.000   1.000   2.000   3.000   4.000   5.000   6.000   7.000  -1.500");
  EXPECT_TRUE(console.state.activeFormat.empty());
  printNumber(console, 0.5f, true);  // the standard format again
  EXPECT_EQ(row(2), " .5");
}

// The formats of a row take turns (three of them here, more than the console keeps laid out):
// each number comes with its own format's literals, a long format included, and a format
// without its field is still refused after good ones.
TEST_F(ConsoleFixture, FormatsTakingTurnsEachKeepTheirLiterals) {
  EXPECT_THROW(beginFormattedPrint(console, ""), FatalError);  // before any format was laid out
  const std::string longTail(100, '-');
  const std::string formats[] = {"<###.###>", " ###.###", "[###.###" + longTail + "]"};
  std::string expected;
  for (int i = 0; i < 7; ++i) {
    // The index runs 0, 2, 1, 0, 2, 1, 0, so no format follows itself and each one comes back
    // after the other two.
    const std::string& format = formats[(i * 2) % 3];
    beginFormattedPrint(console, format);
    printNumber(console, static_cast<float>(i) + 0.25f, true);
    const std::string field = "  " + std::to_string(i) + ".250";
    const std::size_t hash = format.find('#');
    // The 7 is the length of "###.###". The expected field has the same width: two blanks, one
    // digit and three decimals after the point.
    std::string line = format.substr(0, hash) + field + format.substr(hash + 7);
    // The long format prints 1 + 7 + 100 + 1 = 109 characters, so one break after column 80 is
    // enough.
    if (line.size() > 80) line.insert(80, "\n");  // the long one wraps, as any text does
    expected += line + "\n";
  }
  EXPECT_EQ(surface.transcript, expected);
  // "##.##" has digit marks but not the ###.### field that the accepted formats contain.
  for (std::string_view bad : {"", "no field", "##.##"}) {
    try {
      beginFormattedPrint(console, bad);
      ADD_FAILURE() << "format \"" << bad << "\" accepted";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.message, "Illegal function call");
    }
  }
}

TEST_F(ConsoleFixture, PollKeyReturnsTextsOfZeroOneOrTwoCharacters) {
  surface.type("a");
  surface.press(extendedKey(77));
  EXPECT_EQ(pollKey(console), "a");
  // The length is given because a string built from the bare literal would end at its leading zero
  // character. 0x4d is 77, the code of the pressed key.
  EXPECT_EQ(pollKey(console), std::string("\0\x4d", 2));
  EXPECT_EQ(pollKey(console), "");
}

// Columns 78 to 80 take "abc". "defg" and 76 of the z's then fill row 2 exactly, which leaves four
// for row 3. The blanks skipped by moveCursor do not enter the transcript.
TEST_F(ConsoleFixture, TranscriptOfAWrappingTextHasItsLineEndWhereTheTextWraps) {
  moveCursor(console, 1, 78);
  writeText(console, "abcdefg");
  writeText(console, std::string(80, 'z'));
  EXPECT_EQ(surface.transcript, "abc\ndefg" + std::string(76, 'z') + "\nzzzz");
  EXPECT_EQ(row(2), "defg" + std::string(76, 'z'));
  EXPECT_EQ(row(3), "zzzz");
}

// A surface that looks at no frames is not handed any; the others get one at every wait.
struct FramelessSurface : testing::ScriptedSurface {
  bool showsFrames() const override { return false; }
};

TEST(KeyWait, PresentsTheFrameOnlyToASurfaceThatShowsFrames) {
  testing::ScriptedSurface showing;
  FramelessSurface frameless;
  // The cast gives both pointers one type, which the braced list needs.
  for (testing::ScriptedSurface* surface :
       {&showing, static_cast<testing::ScriptedSurface*>(&frameless)}) {
    Console console(*surface);
    surface->type("ab");
    waitKey(console);
    pollKey(console);
  }
  // One frame comes from waitKey and one from pollKey, so polling presents too.
  EXPECT_EQ(showing.presents, 2);
  EXPECT_EQ(frameless.presents, 0);
}

}  // namespace
}  // namespace torvek
