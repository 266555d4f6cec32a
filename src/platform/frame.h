// The picture a surface shows: one colour index per pixel, the character grid and the cursor.
// Pixel (0, 0) is the top-left corner; rows and columns of the grid are 1-based.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace torvek {

struct Frame {
  int width = 640;   // pixels
  int height = 400;  // pixels
  int columns = 80;
  int rows = 25;
  int cellHeight = 16;                   // pixel lines per character row (cells are 8 pixels wide)
  bool graphics = false;                 // false on the start-up text screen
  std::vector<std::uint8_t> pixels;      // width * height colour indices, row by row
  std::vector<std::uint8_t> characters;  // columns * rows code page 437 bytes
  std::vector<std::uint8_t> occupied;  // 1 where a character was written since the cell was cleared
  int cursorRow = 1;
  int cursorColumn = 1;     // the column shown, 1..80 (a pending wrap shows in column 80)
  bool cursorShown = true;  // false at the waits for a single key: only a typed line shows it
  // The frame counter: a number given anew whenever what the frame shows has changed, so that
  // a frame seen before is known without looking at it; 0 for a frame that is not counted
  // (one made by hand), which is always looked at.
  std::uint64_t version = 0;

  std::uint8_t pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint8_t character(int row, int column) const {
    return characters[static_cast<std::size_t>(row - 1) * columns + (column - 1)];
  }
  bool hasCharacter(int row, int column) const {
    return occupied[static_cast<std::size_t>(row - 1) * columns + (column - 1)] != 0;
  }
};

// A frame counter's next number, never 0, never given twice in a run.
inline std::uint64_t nextFrameVersion() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The standard 16-colour palette of the PC graphics modes, as 0xRRGGBB.
inline constexpr std::uint32_t kPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace torvek
