// The screen's pixels: text and scrolls reach the pixels only when they are looked at or drawn
// on, and must then be exactly the pixels of drawing and scrolling at once.
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/terminal_renderer.h"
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

// The frame counter: every kind of change to the screen gives the frame a new number, and a
// frame asked for again without a change keeps its number. A terminal renderer, which skips a
// frame whose number it has seen, then shows after each of many random changes exactly what a
// fresh renderer shows.
TEST(ScreenFrameCounter, MovesOnWithEveryChangeAndOnlyThen) {
  Screen screen;
  screen.setMode(ScreenMode::Vga);
  const std::vector<void (*)(Screen&)> changes = {
      [](Screen& s) { s.putCharacters(3, 5, "AX"); },
      [](Screen& s) { s.putCharacter(30, 80, 'Z'); },
      [](Screen& s) { s.scrollUp(29); },
      [](Screen& s) { s.setPixel(100, 200, 15); },
      [](Screen& s) { s.pixelRows()[5] = 3; },
      [](Screen& s) { s.showCursor(7, 9, false); },
      [](Screen& s) { s.clear(); },
      [](Screen& s) { s.setMode(ScreenMode::Ega); },
  };
  std::uint64_t last = screen.frame().version;
  EXPECT_NE(last, 0u);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    changes[i](screen);
    const std::uint64_t now = screen.frame().version;
    EXPECT_NE(now, last) << "change " << i;
    EXPECT_EQ(screen.frame().version, now) << "asked again after change " << i;
    EXPECT_EQ(screen.pixel(1, 1), screen.frame().pixels[641]) << "a look is no change";
    EXPECT_EQ(screen.frame().version, now) << "looked at after change " << i;
    last = now;
  }

  std::mt19937 random(2718);
  std::uniform_int_distribution<int> kind(0, 5), row(1, 30), column(1, 80), x(0, 639), y(0, 479);
  Screen drawn;
  drawn.setMode(ScreenMode::Vga);
  TerminalRenderer kept;
  std::string out;
  kept.render(drawn.frame(), {30, 80}, out);
  for (int round = 0; round < 400; ++round) {
    switch (kind(random)) {
      case 0:
        drawn.putCharacters(row(random), 75, "12345");
        break;
      case 1:
        drawn.scrollUp(29);
        break;
      case 2:
        for (int i = 0; i < 40; ++i) drawn.setPixel(x(random), y(random), 15);
        break;
      case 3:
        drawn.showCursor(row(random), column(random), round % 2 == 0);
        break;
      case 4:
        if (round % 7 == 0) drawn.clear();
        break;
      default:
        break;  // no change: the same frame presented again
    }
    out.clear();
    kept.render(drawn.frame(), {30, 80}, out);
    TerminalRenderer fresh;
    std::string whole;
    fresh.render(drawn.frame(), {30, 80}, whole);
    // The kept renderer's picture: its redraw of what it holds, against the fresh one's.
    std::string keptWhole;
    TerminalRenderer copy = kept;
    copy.redraw({30, 80}, keptWhole);
    ASSERT_EQ(keptWhole, whole) << "round " << round;
  }
}

}  // namespace
}  // namespace torvek
