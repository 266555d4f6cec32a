// Braille patterns of the graphics cells, for the terminal surface.
#include "platform/braille.h"

#include <algorithm>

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

}  // namespace torvek
