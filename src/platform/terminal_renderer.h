// Turns frames into the bytes that update an ANSI/VT terminal: the character grid as UTF-8,
// graphics cells as braille, and only the cells that changed since the last frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/frame.h"

namespace torvek {

struct TerminalSize {
  int rows = 0;
  int columns = 0;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// What one cell of the frame shows in a terminal: its character (code page 437 as Unicode) where
// one was written; otherwise, on a graphics screen, the braille pattern of its pixels; otherwise,
// or when the pattern is empty, a blank. Row and column are 1-based.
char32_t terminalGlyph(const Frame& frame, int row, int column);

// The line shown in the last terminal row when the terminal is too small for the frame.
std::string terminalSizeMessage(const Frame& frame, TerminalSize size);

// Keeps the picture that the terminal shows and writes what brings it to the next frame.
//
// The frame's grid is shown from the terminal's top-left corner. A terminal with fewer rows or
// columns than the frame shows the part of the grid that holds the cursor, the last terminal
// row giving the size it needs; the part shown moves only when the cursor leaves it. The
// terminal is assumed to have autowrap off, as the terminal surface sets it, and its cursor is
// left where the frame's cursor is.
class TerminalRenderer {
 public:
  // Appends the bytes that show the frame on a terminal of the given size. The first render,
  // one after a change of size and one after invalidate() redraw the whole terminal. Only the
  // frame's cells as the terminal shows them are kept, not the frame; a frame whose counter
  // (Frame::version) is that of the last one rendered is not looked at again.
  void render(const Frame& frame, TerminalSize size, std::string& out);

  // Appends the bytes that show the last frame rendered again, whole (after a resize, or when
  // something else wrote to the terminal); nothing before the first render.
  void redraw(TerminalSize size, std::string& out);

  // Forgets what the terminal shows (after a resize, or when something else wrote to it).
  void invalidate() { valid_ = false; }

  // The grid of the last frame rendered (0 x 0 before the first).
  int frameRows() const { return frameRows_; }
  int frameColumns() const { return frameColumns_; }

 private:
  void takeFrame(const Frame& frame);
  void show(TerminalSize size, std::string& out);
  void composeTarget();
  void moveTo(int row, int column, std::string& out);
  void put(int row, int column, std::string& out);
  void updateRow(int row, std::string& out);

  bool valid_ = false;
  std::uint64_t takenVersion_ = 0;  // the counter of the frame last rendered, 0 for none counted
  TerminalSize size_;
  std::vector<char32_t> shown_;     // what each terminal cell shows, row by row
  std::vector<char32_t> target_;    // what each terminal cell is to show
  std::vector<char32_t> glyphs_;    // what each cell of the last frame shows, row by row
  std::vector<std::uint8_t> dots_;  // the braille dots of one row of cells
  int frameRows_ = 0;
  int frameColumns_ = 0;
  int frameCursorRow_ = 1;  // 1-based, as in the frame
  int frameCursorColumn_ = 1;
  int cursorRow_ = -1;  // the terminal's cursor, 0-based; -1 when not known
  int cursorColumn_ = -1;
  int originRow_ = 0;  // the frame cell (0-based) in the terminal's top-left corner
  int originColumn_ = 0;
  int targetCursorRow_ = 0;
  int targetCursorColumn_ = 0;
};

}  // namespace torvek
