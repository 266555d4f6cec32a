// The emulated PC screen: the mode, one colour index per pixel, the character grid and the
// graphics state. Text is drawn opaquely into 8-pixel-wide cells with the embedded VGA fonts.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/frame.h"
#include "screen/drawing_recorder.h"

namespace torvek {

struct CellFont;

enum class ScreenMode : int {
  Text = 0,  // the start-up text screen: 80 x 25, drawn at 640 x 400 in 8 x 16 cells
  Ega = 9,   // 640 x 350, 80 x 25 text in 8 x 14 cells
  Vga = 12,  // 640 x 480, 80 x 30 text in 8 x 16 cells
};

// The state of the graphics services: world window and last point referenced.
struct GraphicsState {
  int aspectFactor = 256;  // vertical radius of a circle per horizontal radius, in 256ths
  int maxY = 479;          // H of the world mapping: 349 in mode 9, 479 in mode 12
  bool windowActive = false;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // window corners, x1 < x2 and y1 < y2
  double sx = 1, sy = 1;                  // pixels per world unit
  // lastPoint in pixels; it may lie far off the screen (it is clipped when drawn).
  std::int64_t lastX = 320;
  std::int64_t lastY = 240;
};

inline constexpr std::uint8_t kGraphicsForeground = 15;
inline constexpr std::uint8_t kTextScreenForeground = 7;  // light grey on the start-up screen
inline constexpr std::uint8_t kBackground = 0;

class Screen {
 public:
  Screen();  // the start-up text screen, blank

  // Switches mode: the whole screen cleared to colour 0, graphics state reset.
  void setMode(ScreenMode mode);
  ScreenMode mode() const { return mode_; }
  bool isGraphics() const { return mode_ != ScreenMode::Text; }

  int rows() const { return frame_.rows; }
  int columns() const { return frame_.columns; }
  int width() const { return frame_.width; }
  int height() const { return frame_.height; }
  int cellHeight() const { return frame_.cellHeight; }

  // Every pixel to colour 0 and every cell empty; lastPoint back to the centre.
  void clear();

  // Draws one character opaquely into its cell (row 1..rows, column 1..80).
  void putCharacter(int row, int column, std::uint8_t code);
  // Draws characters into the cells from (row, column) on; they must all fit on the row.
  void putCharacters(int row, int column, std::string_view codes);

  // Moves rows 2..lastRow up by one (pixels too), clears lastRow; rows below lastRow stay.
  void scrollUp(int lastRow);

  bool onScreen(std::int64_t x, std::int64_t y) const {
    return x >= 0 && y >= 0 && x < frame_.width && y < frame_.height;
  }
  void setPixel(int x, int y, std::uint8_t colour) {
    pixelRows()[static_cast<std::size_t>(y) * frame_.width + x] = colour;
  }
  std::uint8_t pixel(int x, int y) const { return frame().pixel(x, y); }

  // The pixels, row by row, width * height of them, up to date, for drawing straight into.
  std::uint8_t* pixelRows() {
    changed_ = true;
    if (!pixelsSettled()) settlePixels();
    return frame_.pixels.data();
  }

  void showCursor(int row, int column, bool shown) {
    changed_ = true;
    frame_.cursorRow = row;
    frame_.cursorColumn = column > frame_.columns ? frame_.columns : column;
    frame_.cursorShown = shown;
  }

  // The frame as it stands; its counter moves on when anything was changed since it was last
  // asked for.
  const Frame& frame() const {
    if (!pixelsSettled()) settlePixels();
    if (changed_) {
      frame_.version = nextFrameVersion();
      changed_ = false;
    }
    return frame_;
  }

  GraphicsState graphics;
  // Told of everything the graphics services draw; null unless a picture output asks for it.
  DrawingRecorder* recorder = nullptr;

 private:
  // Text reaches the pixels lazily. A character is stored at once but its glyph is drawn only
  // when the pixels are next looked at or drawn on. A scroll turns a ring: the cells and the
  // pixel bands of the rows 1..scrollRows_ are kept as a ring that has turned by scrolledBands_
  // rows (row r stored at (r - 1 + scrolledBands_) mod scrollRows_), and the band that comes
  // round to the last row is only marked blank. Settling blanks the marked bands, puts the
  // ring back in order and draws the waiting glyphs: the same cells and pixels as drawing and
  // scrolling at once, but a table that scrolls on every line moves no cells, draws only the
  // rows still on the screen and moves each band once per look rather than every band on
  // every line. Hence frame() is const and yet may bring the frame up to date.
  bool pixelsSettled() const { return scrolledBands_ == 0 && !anyUndrawn_ && !anyBlank_; }
  // Where the cells and band of row (1-based) are stored: in the ring, or in place below it.
  std::size_t storedRow(int row) const {
    if (scrolledBands_ == 0 || row > scrollRows_) return static_cast<std::size_t>(row - 1);
    const int stored = row - 1 + scrolledBands_;
    return static_cast<std::size_t>(stored >= scrollRows_ ? stored - scrollRows_ : stored);
  }
  void settlePixels() const;
  void drawGlyph(std::uint8_t* cellPixels, std::uint8_t code) const;

  ScreenMode mode_ = ScreenMode::Text;
  const CellFont* font_ = nullptr;
  std::uint8_t foreground_ = kTextScreenForeground;
  mutable Frame frame_;
  mutable bool changed_ = true;                // since frame() last gave the frame a number
  mutable std::vector<std::uint8_t> undrawn_;  // per cell: 1 while its glyph waits to be drawn
  mutable bool anyUndrawn_ = false;
  mutable int scrolledBands_ = 0;
  int scrollRows_ = 0;
  mutable std::vector<std::uint8_t> spareBands_;
  mutable std::vector<std::uint8_t> blankBands_;  // per stored band: 1 while it waits to be blanked
  mutable bool anyBlank_ = false;
};

}  // namespace torvek
