// The braille picture of a graphics cell: which pixel lines make each dot row, and which dot a
// pixel sets, on small drawn fixtures.
#include "platform/braille.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace torvek {
namespace {

// A graphics frame of the given cells, its pixels drawn from rows of text ('.' is colour 0, a
// digit that colour); the picture starts at the top-left pixel.
Frame drawnFrame(int columns, int rows, int cellHeight, const std::vector<std::string>& picture) {
  Frame frame;
  frame.columns = columns;
  frame.rows = rows;
  frame.cellHeight = cellHeight;
  frame.width = columns * 8;
  frame.height = rows * cellHeight;
  frame.graphics = true;
  frame.pixels.assign(static_cast<std::size_t>(frame.width) * frame.height, 0);
  frame.characters.assign(static_cast<std::size_t>(columns) * rows, ' ');
  frame.occupied.assign(frame.characters.size(), 0);
  for (std::size_t y = 0; y < picture.size(); ++y) {
    for (std::size_t x = 0; x < picture[y].size(); ++x) {
      if (picture[y][x] != '.')
        frame.pixels[y * frame.width + x] = static_cast<std::uint8_t>(picture[y][x] - '0');
    }
  }
  return frame;
}

TEST(BrailleTest, ShareOutThePixelLinesAsEvenlyAsPossible) {
  struct {
    int cellHeight;
    int starts[5];
  } const cases[] = {
      {14, {0, 4, 7, 11, 14}},  // blocks of 4, 3, 4, 3 lines
      {16, {0, 4, 8, 12, 16}},
  };
  for (const auto& c : cases) {
    for (int dotRow = 0; dotRow <= 4; ++dotRow) {
      EXPECT_EQ(brailleDotRowStart(c.cellHeight, dotRow), c.starts[dotRow])
          << "cell height " << c.cellHeight << ", dot row " << dotRow;
    }
  }
}

TEST(BrailleTest, EachPixelSetsTheDotOfItsBlockInA14LineCell) {
  // Pixels on the edges of the blocks: (3,3) is the last line of the top-left block, (4,4) the
  // first line of the second right block, (7,10) the last line of the third right block,
  // (0,11) the first line of the bottom-left block. In the second cell only (12,13) is set.
  const Frame frame = drawnFrame(2, 1, 14,
                                 {
                                     "................",
                                     "................",
                                     "................",
                                     "...7............",
                                     "....15..........",
                                     "................",
                                     "................",
                                     "................",
                                     "................",
                                     "................",
                                     ".......1........",
                                     "1...............",
                                     "................",
                                     "............15..",
                                 });
  // Dots 1 (0x01), 5 (0x10), 6 (0x20) and 7 (0x40).
  EXPECT_EQ(brailleDots(frame, 1, 1), 0x71);
  // Dot 8 (0x80), the bottom right.
  EXPECT_EQ(brailleDots(frame, 1, 2), 0x80);
  EXPECT_EQ(brailleCharacter(brailleDots(frame, 1, 1)), U'\u2871');
}

TEST(BrailleTest, AFullCellSetsAllDotsAndAnEmptyOneNone) {
  std::vector<std::string> picture(16, std::string(8, '9') + std::string(8, '.'));
  const Frame frame = drawnFrame(2, 1, 16, picture);
  EXPECT_EQ(brailleDots(frame, 1, 1), 0xFF);
  EXPECT_EQ(brailleDots(frame, 1, 2), 0x00);
}

TEST(BrailleTest, ReadsTheCellOfItsOwnRowIn16LineCells) {
  // Rows 2 and 3 of one column: line 16 is row 2's top, line 47 row 3's bottom.
  std::vector<std::string> picture(48, "........");
  picture[16] = ".......1";  // row 2, top right: dot 4 (0x08)
  picture[29] = "..1.....";  // row 2, lines 28-31: dot 7 (0x40)
  picture[47] = "....1...";  // row 3, bottom right: dot 8 (0x80)
  const Frame frame = drawnFrame(1, 3, 16, picture);
  EXPECT_EQ(brailleDots(frame, 1, 1), 0x00);
  EXPECT_EQ(brailleDots(frame, 2, 1), 0x48);
  EXPECT_EQ(brailleDots(frame, 3, 1), 0x80);
}

// Whole rows at once give each cell's own pattern: sparse random pixels (so that single pixels
// in every position of a block count) in cells of 14 and 16 lines, and a frame whose last row
// of cells lies partly below its pixels.
TEST(BrailleTest, ARowAtOnceGivesThePatternOfEachCell) {
  struct Shape {
    int columns, rows, cellHeight, height;
  };
  std::mt19937 random(1717);
  for (const Shape shape : {Shape{80, 25, 14, 350}, Shape{80, 30, 16, 480}, Shape{3, 2, 16, 20}}) {
    Frame frame = drawnFrame(shape.columns, shape.rows, shape.cellHeight, {});
    frame.height = shape.height;
    frame.pixels.assign(static_cast<std::size_t>(frame.width) * frame.height, 0);
    for (std::uint8_t& pixel : frame.pixels) {
      if (random() % 97 == 0) pixel = static_cast<std::uint8_t>(1 + random() % 15);
    }
    std::vector<std::uint8_t> dots(static_cast<std::size_t>(shape.columns));
    for (int row = 1; row <= shape.rows; ++row) {
      brailleRowDots(frame, row, dots.data());
      for (int column = 1; column <= shape.columns; ++column) {
        ASSERT_EQ(dots[column - 1], brailleDots(frame, row, column))
            << "row " << row << ", column " << column << " of cells " << shape.cellHeight
            << " lines high";
      }
    }
  }
}

}  // namespace
}  // namespace torvek
