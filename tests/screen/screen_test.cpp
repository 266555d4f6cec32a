// The screen's pixels: text and scrolls reach the pixels only when they are looked at or drawn
// on, and must then be exactly the pixels of drawing and scrolling at once.
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "screen/font.h"

namespace torvek {
namespace {

// The plainest way to the same frame: every glyph drawn and every scroll moved at once.
struct EagerPixels {
  explicit EagerPixels(const Screen& screen)
      : width(screen.width()),
        cellHeight(screen.cellHeight()),
        foreground(screen.isGraphics() ? kGraphicsForeground : kTextScreenForeground),
        pixels(static_cast<std::size_t>(screen.width()) * screen.height(), kBackground),
        characters(static_cast<std::size_t>(screen.columns()) * screen.rows(), ' '),
        occupied(characters.size(), 0) {}

  void put(int row, int column, std::uint8_t code) {
    const std::size_t cell = static_cast<std::size_t>(row - 1) * 80 + (column - 1);
    characters[cell] = code;
    occupied[cell] = 1;
    const auto& glyph = cellFont(cellHeight).glyphs[code];
    for (int y = 0; y < cellHeight; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool lit = (glyph[y] & (0x80 >> x)) != 0;
        at((column - 1) * 8 + x, (row - 1) * cellHeight + y) = lit ? foreground : kBackground;
      }
    }
  }
  void scroll(int lastRow) {
    const std::size_t band = static_cast<std::size_t>(cellHeight) * width;
    std::copy(pixels.begin() + band, pixels.begin() + lastRow * band, pixels.begin());
    std::fill_n(pixels.begin() + (lastRow - 1) * band, band, kBackground);
    for (std::vector<std::uint8_t>* cells : {&characters, &occupied}) {
      std::copy(cells->begin() + 80, cells->begin() + lastRow * 80, cells->begin());
      std::fill_n(cells->begin() + (lastRow - 1) * 80, 80, cells == &characters ? ' ' : 0);
    }
  }
  std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }

  int width;
  int cellHeight;
  std::uint8_t foreground;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> characters;
  std::vector<std::uint8_t> occupied;
};

::testing::AssertionResult samePixels(const Screen& screen, const EagerPixels& expected) {
  const std::vector<std::uint8_t>& actual = screen.frame().pixels;
  std::size_t differing = 0;
  std::size_t first = actual.size();
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] == expected.pixels[i]) continue;
    if (differing++ == 0) first = i;
  }
  if (differing != 0) {
    return ::testing::AssertionFailure()
           << differing << " pixels differ, the first at x " << first % expected.width << ", y "
           << first / expected.width;
  }
  const Frame& frame = screen.frame();
  for (std::size_t cell = 0; cell < expected.characters.size(); ++cell) {
    if (frame.characters[cell] != expected.characters[cell] ||
        frame.occupied[cell] != expected.occupied[cell]) {
      return ::testing::AssertionFailure()
             << "the cell at row " << cell / 80 + 1 << ", column " << cell % 80 + 1 << " differs";
    }
  }
  return ::testing::AssertionSuccess();
}

// Text, scrolls of the text view (and now and then of a shorter one), single pixels and looks
// at the frame, in a fixed pseudo-random order, in each mode: the pixels and the cells.
TEST(ScreenPixels, LazyTextAndScrollsGiveThePixelsOfDrawingAtOnce) {
  for (ScreenMode mode : {ScreenMode::Text, ScreenMode::Ega, ScreenMode::Vga}) {
    Screen screen;
    screen.setMode(mode);
    EagerPixels expected(screen);
    std::mt19937 random(20240601);
    const int lastViewRow = screen.rows() - 1;
    for (int step = 0; step < 3000; ++step) {
      const unsigned choice = random() % 16;
      if (choice < 7) {
        const int row = 1 + static_cast<int>(random() % screen.rows());
        // Numbers, and now and then a table field of 8 to 16 cells.
        std::string text = std::to_string(random() % 100000);
        if (random() % 3 == 0) text.insert(0, 3 + random() % 12, ' ');
        const int column = 1 + static_cast<int>(random() % (81 - text.size()));
        screen.putCharacters(row, column, text);
        for (std::size_t i = 0; i < text.size(); ++i) {
          expected.put(row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]));
        }
      } else if (choice < 13) {
        const int lastRow = random() % 8 == 0 ? lastViewRow - 3 : lastViewRow;
        screen.scrollUp(lastRow);
        expected.scroll(lastRow);
      } else if (choice < 15) {
        const int x = static_cast<int>(random() % screen.width());
        const int y = static_cast<int>(random() % screen.height());
        screen.setPixel(x, y, kGraphicsForeground);
        expected.at(x, y) = kGraphicsForeground;
      } else {
        ASSERT_TRUE(samePixels(screen, expected))
            << "mode " << static_cast<int>(mode) << ", step " << step;
      }
    }
    EXPECT_TRUE(samePixels(screen, expected)) << "mode " << static_cast<int>(mode);
  }
}

TEST(ScreenPixels, APixelSetOverWaitingTextStaysAboveItsGlyph) {
  Screen screen;
  screen.setMode(ScreenMode::Vga);
  screen.putCharacter(1, 1, ' ');  // blank: every pixel of the cell is background
  screen.setPixel(3, 4, kGraphicsForeground);
  screen.putCharacter(1, 2, ' ');
  EXPECT_EQ(screen.pixel(3, 4), kGraphicsForeground);
  screen.putCharacter(1, 1, ' ');  // drawn again over the pixel: opaque
  EXPECT_EQ(screen.pixel(3, 4), kBackground);
}

TEST(ScreenPixels, TextScrolledOffTheViewBeforeALookLeavesNothingBehind) {
  Screen screen;
  screen.setMode(ScreenMode::Vga);
  screen.putCharacters(1, 1, "gone");
  for (int i = 0; i < 3; ++i) screen.scrollUp(screen.rows() - 1);
  const std::vector<std::uint8_t>& pixels = screen.frame().pixels;
  EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p == 0; }));
  EXPECT_FALSE(screen.frame().hasCharacter(1, 1));
}

}  // namespace
}  // namespace torvek
