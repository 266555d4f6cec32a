// The character cells' glyphs: the console-setup VGA fonts (8 x 14 and 8 x 16), embedded at
// build time, indexed by code page 437 through the fonts' Unicode tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace torvek {

struct CellFont {
  int height = 16;
  // One row of 8 pixels per byte, most significant bit on the left; 256 glyphs by code.
  std::array<std::array<std::uint8_t, 16>, 256> glyphs{};
  // Codes for which the font has no glyph of their own (shown with the replacement glyph).
  std::array<bool, 256> replaced{};
};

// The font of the given cell height, 14 or 16.
const CellFont& cellFont(int height);

// Builds the code page 437 glyph table from a PSF font (version 1 or 2) with a Unicode table.
// Throws std::runtime_error when the data is not such a font.
CellFont loadCellFont(std::span<const std::uint8_t> psf);

}  // namespace torvek
