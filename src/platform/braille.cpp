// Braille patterns of the graphics cells, for the terminal surface.
#include "platform/braille.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace torvek {
namespace {

// The bit of the dot in dot column x (0 left, 1 right) and dot row y (0 top .. 3 bottom).
constexpr std::uint8_t kDotBit[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};

constexpr int kCellWidth = 8;
constexpr int kDotWidth = kCellWidth / 2;

}  // namespace

int brailleDotRowStart(int cellHeight, int dotRow) {
  return (dotRow * cellHeight + 3) / 4;
}

std::uint8_t brailleDots(const Frame& frame, int row, int column) {
  const int left = (column - 1) * kCellWidth;
  const int top = (row - 1) * frame.cellHeight;
  std::uint8_t dots = 0;
  for (int dotRow = 0; dotRow < 4; ++dotRow) {
    const int yBegin = top + brailleDotRowStart(frame.cellHeight, dotRow);
    const int yEnd = std::min(top + brailleDotRowStart(frame.cellHeight, dotRow + 1), frame.height);
    for (int dotColumn = 0; dotColumn < 2; ++dotColumn) {
      const int xBegin = left + dotColumn * kDotWidth;
      const int xEnd = std::min(xBegin + kDotWidth, frame.width);
      bool set = false;
      for (int y = yBegin; y < yEnd && !set; ++y) {
        for (int x = xBegin; x < xEnd && !set; ++x) set = frame.pixel(x, y) != 0;
      }
      if (set) dots |= kDotBit[dotColumn][dotRow];
    }
  }
  return dots;
}

void brailleRowDots(const Frame& frame, int row, std::uint8_t* dots) {
  const int columns = frame.columns;
  const int top = (row - 1) * frame.cellHeight;
  constexpr int kMostColumns = 128;
  if (columns > kMostColumns || columns * kCellWidth > frame.width ||
      top + frame.cellHeight > frame.height) {
    // A row that lies partly outside the pixels, cell by cell.
    for (int column = 1; column <= columns; ++column)
      dots[column - 1] = brailleDots(frame, row, column);
    return;
  }
  // The eight pixels of a cell line as one word: the left block in the half stored first.
  constexpr bool kLittle = std::endian::native == std::endian::little;
  constexpr std::uint64_t kLeftHalf = kLittle ? 0x00000000FFFFFFFFULL : 0xFFFFFFFF00000000ULL;
  constexpr std::uint64_t kRightHalf = ~kLeftHalf;
  std::fill(dots, dots + columns, 0);
  std::array<std::uint64_t, kMostColumns> lit;
  const std::size_t width = static_cast<std::size_t>(frame.width);
  for (int dotRow = 0; dotRow < 4; ++dotRow) {
    // Every line of the dot row ORed together, then one test per block.
    std::fill(lit.begin(), lit.begin() + columns, 0);
    const int yEnd = top + brailleDotRowStart(frame.cellHeight, dotRow + 1);
    for (int y = top + brailleDotRowStart(frame.cellHeight, dotRow); y < yEnd; ++y) {
      const std::uint8_t* line = frame.pixels.data() + static_cast<std::size_t>(y) * width;
      for (int column = 0; column < columns; ++column) {
        std::uint64_t word;
        std::memcpy(&word, line + column * kCellWidth, sizeof word);
        lit[column] |= word;
      }
    }
    const std::uint8_t left = kDotBit[0][dotRow];
    const std::uint8_t right = kDotBit[1][dotRow];
    for (int column = 0; column < columns; ++column) {
      dots[column] |= static_cast<std::uint8_t>(((lit[column] & kLeftHalf) != 0 ? left : 0) |
                                                ((lit[column] & kRightHalf) != 0 ? right : 0));
    }
  }
}

}  // namespace torvek
