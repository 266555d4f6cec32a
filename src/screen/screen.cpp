// The emulated PC screen: modes, pixels, the character grid and its scrolling.
#include "screen/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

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

// Each bit of a glyph row as a byte of 0xFF, the most significant bit first in memory: one
// row of a cell is drawn with one store.
constexpr std::array<std::uint64_t, 256> kRowMasks = [] {
  std::array<std::uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    std::array<std::uint8_t, 8> bytes{};
    for (int x = 0; x < 8; ++x) bytes[x] = (bits & (0x80 >> x)) ? 0xFF : 0x00;
    masks[bits] = __builtin_bit_cast(std::uint64_t, bytes);  // libc++ 13 has no std::bit_cast
  }
  return masks;
}();

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;

}  // namespace

Screen::Screen() {
  // Room for the largest mode's pixels from the start: the change from the start-up text screen
  // to a graphics mode then reuses the pages already touched instead of a fresh allocation,
  // which the kernel would fault in again page by page (a short run's largest start-up cost).
  const ModeGeometry largest = geometryOf(ScreenMode::Vga);
  frame_.pixels.reserve(static_cast<std::size_t>(largest.width) * largest.height);
  setMode(ScreenMode::Text);
}

void Screen::setMode(ScreenMode mode) {
  const ModeGeometry g = geometryOf(mode);
  changed_ = true;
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
  undrawn_.assign(frame_.characters.size(), 0);
  anyUndrawn_ = false;
  blankBands_.assign(static_cast<std::size_t>(frame_.rows), 0);
  anyBlank_ = false;
  scrolledBands_ = 0;
  scrollRows_ = 0;
  font_ = &cellFont(g.cellHeight);
  foreground_ = mode != ScreenMode::Text ? kGraphicsForeground : kTextScreenForeground;
  graphics = GraphicsState{};
  graphics.aspectFactor = g.aspectFactor;
  graphics.maxY = g.height - 1;
  graphics.lastX = g.width / 2;
  graphics.lastY = g.height / 2;
  if (recorder != nullptr) recorder->cleared();
}

void Screen::clear() {
  changed_ = true;
  std::fill(frame_.pixels.begin(), frame_.pixels.end(), kBackground);
  std::fill(frame_.characters.begin(), frame_.characters.end(), ' ');
  std::fill(frame_.occupied.begin(), frame_.occupied.end(), 0);
  std::fill(undrawn_.begin(), undrawn_.end(), 0);
  anyUndrawn_ = false;
  std::fill(blankBands_.begin(), blankBands_.end(), 0);
  anyBlank_ = false;
  scrolledBands_ = 0;  // every band is blank, so their order no longer matters
  graphics.lastX = frame_.width / 2;
  graphics.lastY = frame_.height / 2;
  if (recorder != nullptr) recorder->cleared();
}

void Screen::putCharacter(int row, int column, std::uint8_t code) {
  const char character = static_cast<char>(code);
  putCharacters(row, column, std::string_view(&character, 1));
}

void Screen::putCharacters(int row, int column, std::string_view codes) {
  const std::size_t cell = storedRow(row) * frame_.columns + (column - 1);
  std::uint8_t* characters = frame_.characters.data() + cell;
  std::uint8_t* occupied = frame_.occupied.data() + cell;
  std::uint8_t* undrawn = undrawn_.data() + cell;
  const std::size_t n = codes.size();
  changed_ = true;
  if (n >= 8 && n <= 16) {
    // A field of the table: two 8-byte stores each, overlapping, rather than library calls.
    std::uint64_t head, tail;
    std::memcpy(&head, codes.data(), 8);
    std::memcpy(&tail, codes.data() + n - 8, 8);
    std::memcpy(characters, &head, 8);
    std::memcpy(characters + n - 8, &tail, 8);
    std::memcpy(occupied, &kEveryByte, 8);
    std::memcpy(occupied + n - 8, &kEveryByte, 8);
    std::memcpy(undrawn, &kEveryByte, 8);
    std::memcpy(undrawn + n - 8, &kEveryByte, 8);
  } else {
    std::copy(codes.begin(), codes.end(), characters);
    std::fill_n(occupied, n, 1);
    std::fill_n(undrawn, n, 1);
  }
  anyUndrawn_ = anyUndrawn_ || n != 0;
}

void Screen::scrollUp(int lastRow) {
  changed_ = true;
  if (recorder != nullptr) recorder->scrolled();
  // A ring of another height is settled first, while the cells still match its pixels.
  if (scrolledBands_ != 0 && lastRow != scrollRows_) settlePixels();
  scrollRows_ = lastRow;
  // The ring turns by one row: the storage of row 1 comes round to lastRow and is cleared,
  // its cells at once and its band of pixels when the pixels are next looked at.
  const std::size_t leaving = storedRow(1);
  scrolledBands_ = scrolledBands_ + 1 < lastRow ? scrolledBands_ + 1 : 0;
  const std::size_t rowCells = static_cast<std::size_t>(frame_.columns);
  const auto first = static_cast<std::ptrdiff_t>(leaving * rowCells);
  const auto count = static_cast<std::ptrdiff_t>(rowCells);
  std::fill_n(frame_.characters.begin() + first, count, ' ');
  std::fill_n(frame_.occupied.begin() + first, count, 0);
  std::fill_n(undrawn_.begin() + first, count, 0);
  blankBands_[leaving] = 1;
  anyBlank_ = true;
}

void Screen::settlePixels() const {
  const std::size_t band = static_cast<std::size_t>(frame_.cellHeight) * frame_.width;
  if (anyBlank_) {
    for (std::size_t stored = 0; stored < blankBands_.size(); ++stored) {
      if (blankBands_[stored] == 0) continue;
      blankBands_[stored] = 0;
      std::fill_n(frame_.pixels.begin() + static_cast<std::ptrdiff_t>(stored * band), band,
                  kBackground);
    }
    anyBlank_ = false;
  }
  if (scrolledBands_ != 0) {
    // Row 1 is stored `turned` bytes in: the ring is rotated left by that much, through a
    // spare copy of its shorter part.
    const std::size_t turned = static_cast<std::size_t>(scrolledBands_) * band;
    const std::size_t ring = static_cast<std::size_t>(scrollRows_) * band;
    const auto first = frame_.pixels.begin();
    if (turned <= ring - turned) {
      spareBands_.assign(first, first + turned);
      std::copy(first + turned, first + ring, first);
      std::copy(spareBands_.begin(), spareBands_.end(), first + (ring - turned));
    } else {
      spareBands_.assign(first + turned, first + ring);
      std::copy_backward(first, first + turned, first + ring);
      std::copy(spareBands_.begin(), spareBands_.end(), first);
    }
    // The cells of the ring turn with it.
    const auto rowCells = static_cast<std::ptrdiff_t>(frame_.columns);
    for (std::vector<std::uint8_t>* cells : {&frame_.characters, &frame_.occupied, &undrawn_}) {
      std::rotate(cells->begin(), cells->begin() + scrolledBands_ * rowCells,
                  cells->begin() + scrollRows_ * rowCells);
    }
    scrolledBands_ = 0;
  }
  if (anyUndrawn_) {
    const std::size_t columns = static_cast<std::size_t>(frame_.columns);
    for (std::size_t cell = 0; cell < undrawn_.size(); ++cell) {
      if (undrawn_[cell] == 0) continue;
      undrawn_[cell] = 0;
      std::uint8_t* cellPixels =
          frame_.pixels.data() + (cell / columns) * band + (cell % columns) * 8;
      drawGlyph(cellPixels, frame_.characters[cell]);
    }
    anyUndrawn_ = false;
  }
}

void Screen::drawGlyph(std::uint8_t* cellPixels, std::uint8_t code) const {
  const auto& glyph = font_->glyphs[code];
  const std::uint64_t colour = foreground_ * kEveryByte;
  // Held in locals: the stores below could otherwise alias every member.
  const std::size_t width = static_cast<std::size_t>(frame_.width);
  const int cellHeight = frame_.cellHeight;
  for (int y = 0; y < cellHeight; ++y, cellPixels += width) {
    const std::uint64_t pixels = kRowMasks[glyph[y]] & colour;
    std::memcpy(cellPixels, &pixels, sizeof pixels);
  }
}

}  // namespace torvek
