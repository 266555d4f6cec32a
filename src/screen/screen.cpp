// The emulated PC screen: modes, pixels, the character grid and its scrolling.
#include "screen/screen.h"

#include <algorithm>

#include "screen/font.h"

namespace torvek {

namespace {

struct ModeGeometry {
  int width, height, rows, cellHeight, aspectFactor;
};

ModeGeometry geometryOf(ScreenMode mode) {
  switch (mode) {
    case ScreenMode::Ega:
      return {640, 350, 25, 14, 187};
    case ScreenMode::Vga:
      return {640, 480, 30, 16, 256};
    case ScreenMode::Text:
      break;
  }
  return {640, 400, 25, 16, 256};
}

}  // namespace

Screen::Screen() {
  setMode(ScreenMode::Text);
}

void Screen::setMode(ScreenMode mode) {
  const ModeGeometry g = geometryOf(mode);
  mode_ = mode;
  frame_.width = g.width;
  frame_.height = g.height;
  frame_.columns = 80;
  frame_.rows = g.rows;
  frame_.cellHeight = g.cellHeight;
  frame_.graphics = mode != ScreenMode::Text;
  frame_.pixels.assign(static_cast<std::size_t>(g.width) * g.height, kBackground);
  frame_.characters.assign(static_cast<std::size_t>(frame_.columns) * frame_.rows, ' ');
  frame_.occupied.assign(frame_.characters.size(), 0);
  frame_.cursorRow = 1;
  frame_.cursorColumn = 1;
  graphics = GraphicsState{};
  graphics.aspectFactor = g.aspectFactor;
  graphics.maxY = g.height - 1;
  graphics.lastX = g.width / 2;
  graphics.lastY = g.height / 2;
}

void Screen::clear() {
  std::fill(frame_.pixels.begin(), frame_.pixels.end(), kBackground);
  std::fill(frame_.characters.begin(), frame_.characters.end(), ' ');
  std::fill(frame_.occupied.begin(), frame_.occupied.end(), 0);
  graphics.lastX = frame_.width / 2;
  graphics.lastY = frame_.height / 2;
}

void Screen::putCharacter(int row, int column, std::uint8_t code) {
  const std::size_t cell = static_cast<std::size_t>(row - 1) * frame_.columns + (column - 1);
  frame_.characters[cell] = code;
  frame_.occupied[cell] = 1;
  const CellFont& font = cellFont(frame_.cellHeight);
  const auto& glyph = font.glyphs[code];
  const std::uint8_t foreground = isGraphics() ? kGraphicsForeground : kTextScreenForeground;
  const int left = (column - 1) * 8;
  const int top = (row - 1) * frame_.cellHeight;
  for (int y = 0; y < frame_.cellHeight; ++y) {
    std::uint8_t* line = &frame_.pixels[static_cast<std::size_t>(top + y) * frame_.width + left];
    for (int x = 0; x < 8; ++x) line[x] = (glyph[y] & (0x80 >> x)) ? foreground : kBackground;
  }
}

void Screen::scrollUp(int lastRow) {
  const std::size_t columns = static_cast<std::size_t>(frame_.columns);
  const std::size_t rowCells = columns;
  std::copy(frame_.characters.begin() + rowCells, frame_.characters.begin() + lastRow * rowCells,
            frame_.characters.begin());
  std::copy(frame_.occupied.begin() + rowCells, frame_.occupied.begin() + lastRow * rowCells,
            frame_.occupied.begin());
  std::fill_n(frame_.characters.begin() + (lastRow - 1) * rowCells, rowCells, ' ');
  std::fill_n(frame_.occupied.begin() + (lastRow - 1) * rowCells, rowCells, 0);

  const std::size_t band = static_cast<std::size_t>(frame_.cellHeight) * frame_.width;
  std::copy(frame_.pixels.begin() + band, frame_.pixels.begin() + lastRow * band,
            frame_.pixels.begin());
  std::fill_n(frame_.pixels.begin() + (lastRow - 1) * band, band, kBackground);
}

}  // namespace torvek
