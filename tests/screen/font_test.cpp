// The embedded fonts: every code page 437 character has its own glyph, in both heights.
#include "screen/font.h"

#include <gtest/gtest.h>

#include <vector>

namespace torvek {
namespace {

TEST(CellFont, BothHeightsHaveAGlyphOfTheirOwnForTheLettersAndLineDrawing) {
  for (int height : {14, 16}) {
    const CellFont& font = cellFont(height);
    EXPECT_EQ(font.height, height);
    for (int code :
         {int{'A'}, int{'z'}, int{'0'}, int{'?'}, 0xB3, 0xC4, 0xDB, 0xE1 /* sharp s */}) {
      EXPECT_FALSE(font.replaced[code]) << "code " << code << " height " << height;
      bool anyPixel = false;
      for (int y = 0; y < height; ++y) anyPixel |= font.glyphs[code][y] != 0;
      EXPECT_TRUE(anyPixel) << "code " << code;
    }
    // The blank is blank, and distinct letters look distinct.
    for (int y = 0; y < height; ++y) EXPECT_EQ(font.glyphs[' '][y], 0);
    EXPECT_NE(font.glyphs['A'], font.glyphs['B']);
  }
}

TEST(CellFont, RefusesDataThatIsNotAFont) {
  const std::vector<std::uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_THROW(loadCellFont(junk), std::runtime_error);
  const std::vector<std::uint8_t> truncated = {0x36, 0x04, 0x03, 0x10, 0x00};
  EXPECT_THROW(loadCellFont(truncated), std::runtime_error);
}

TEST(CellFont, CharacterMissingFromTheFontGetsAVisibleReplacement) {
  // A PSF1 font of 256 8x2 glyphs whose table names only 'A' (glyph 1): every other code
  // must show the replacement, which is not blank.
  std::vector<std::uint8_t> psf = {0x36, 0x04, 0x02, 0x02};
  for (int g = 0; g < 256; ++g) {
    psf.push_back(g == 1 ? 0xFF : 0x00);
    psf.push_back(g == 1 ? 0x81 : 0x00);
  }
  for (int g = 0; g < 256; ++g) {
    if (g == 1) psf.insert(psf.end(), {'A', 0x00});
    psf.insert(psf.end(), {0xFF, 0xFF});
  }
  const CellFont font = loadCellFont(psf);
  EXPECT_FALSE(font.replaced['A']);
  EXPECT_EQ(font.glyphs['A'][0], 0xFF);
  EXPECT_TRUE(font.replaced['B']);
  bool visible = false;
  for (int y = 0; y < 2; ++y) visible |= font.glyphs['B'][y] != 0;
  EXPECT_TRUE(visible);
}

}  // namespace
}  // namespace torvek
