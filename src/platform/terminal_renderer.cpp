// The terminal renderer: composes the terminal's cells from a frame and writes the difference.
#include "platform/terminal_renderer.h"

#include <algorithm>

#include "platform/braille.h"
#include "platform/cp437.h"

namespace torvek {
namespace {

// A run of at least this many stale cells at the end of a row is erased with ESC [ K (three
// bytes, and usually a cursor move) rather than overwritten with blanks.
constexpr int kEraseThreshold = 4;

std::size_t utf8Size(char32_t character) {
  return character < 0x80 ? 1 : character < 0x800 ? 2 : character < 0x10000 ? 3 : 4;
}

std::string csi(int number, char final) {
  return "\x1b[" + std::to_string(number) + final;
}

// ESC [ row ; column H, with the parameters that are 1 left out.
std::string absoluteMove(int row, int column) {
  std::string move = "\x1b[";
  if (row > 0 || column > 0) move += std::to_string(row + 1);
  if (column > 0) move += ";" + std::to_string(column + 1);
  return move + "H";
}

}  // namespace

char32_t terminalGlyph(const Frame& frame, int row, int column) {
  if (frame.hasCharacter(row, column)) return cp437ToUnicode(frame.character(row, column));
  if (!frame.graphics) return U' ';
  const std::uint8_t dots = brailleDots(frame, row, column);
  return dots == 0 ? U' ' : brailleCharacter(dots);
}

namespace {

std::string sizeMessage(int rows, int columns, TerminalSize size) {
  return "TORVEK needs an " + std::to_string(columns) + " x " + std::to_string(rows) +
         " terminal (this one is " + std::to_string(size.columns) + " x " +
         std::to_string(size.rows) + ")";
}

}  // namespace

std::string terminalSizeMessage(const Frame& frame, TerminalSize size) {
  return sizeMessage(frame.rows, frame.columns, size);
}

void TerminalRenderer::render(const Frame& frame, TerminalSize size, std::string& out) {
  if (size.rows <= 0 || size.columns <= 0) return;
  // A frame counted and seen before, on a terminal that still shows it: the last render left
  // every cell and the cursor as they are to be, so there is nothing to compose or compare.
  if (valid_ && size == size_ && frame.version != 0 && frame.version == takenVersion_) {
    moveTo(targetCursorRow_, targetCursorColumn_, out);
    return;
  }
  takeFrame(frame);
  show(size, out);
  takenVersion_ = frame.version;
}

void TerminalRenderer::redraw(TerminalSize size, std::string& out) {
  invalidate();
  if (size.rows <= 0 || size.columns <= 0 || frameRows_ == 0) return;
  show(size, out);
}

// The frame's cells as terminal characters (terminalGlyph of each), a row of braille at a time.
void TerminalRenderer::takeFrame(const Frame& frame) {
  frameRows_ = frame.rows;
  frameColumns_ = frame.columns;
  frameCursorRow_ = frame.cursorRow;
  frameCursorColumn_ = frame.cursorColumn;
  const auto columns = static_cast<std::size_t>(frame.columns);
  glyphs_.resize(static_cast<std::size_t>(frame.rows) * columns);
  dots_.assign(columns, 0);
  for (int row = 1; row <= frame.rows; ++row) {
    if (frame.graphics) brailleRowDots(frame, row, dots_.data());
    const std::size_t base = static_cast<std::size_t>(row - 1) * columns;
    for (std::size_t column = 0; column < columns; ++column) {
      const std::size_t cell = base + column;
      glyphs_[cell] = frame.occupied[cell] != 0 ? cp437ToUnicode(frame.characters[cell])
                      : dots_[column] != 0      ? brailleCharacter(dots_[column])
                                                : U' ';
    }
  }
}

void TerminalRenderer::show(TerminalSize size, std::string& out) {
  if (!valid_ || size != size_) {
    size_ = size;
    shown_.assign(static_cast<std::size_t>(size.rows) * size.columns, U' ');
    out += "\x1b[0m\x1b[H\x1b[2J";
    cursorRow_ = 0;
    cursorColumn_ = 0;
    valid_ = true;
  }
  composeTarget();
  for (int row = 0; row < size_.rows; ++row) updateRow(row, out);
  moveTo(targetCursorRow_, targetCursorColumn_, out);
}

void TerminalRenderer::composeTarget() {
  const bool fits = size_.rows >= frameRows_ && size_.columns >= frameColumns_;
  const int viewRows = fits ? frameRows_ : std::min(frameRows_, size_.rows - 1);
  const int viewColumns = std::min(frameColumns_, size_.columns);
  const int cursorRow = std::clamp(frameCursorRow_ - 1, 0, frameRows_ - 1);
  const int cursorColumn = std::clamp(frameCursorColumn_ - 1, 0, frameColumns_ - 1);

  // The part shown follows the cursor, moving no further than it must.
  const auto follow = [](int origin, int cursor, int view, int total) {
    if (view <= 0) return 0;
    origin = std::min(origin, cursor);
    origin = std::max(origin, cursor - view + 1);
    return std::clamp(origin, 0, total - view);
  };
  originRow_ = follow(originRow_, cursorRow, viewRows, frameRows_);
  originColumn_ = follow(originColumn_, cursorColumn, viewColumns, frameColumns_);

  target_.assign(shown_.size(), U' ');
  for (int row = 0; row < viewRows; ++row) {
    for (int column = 0; column < viewColumns; ++column) {
      target_[static_cast<std::size_t>(row) * size_.columns + column] =
          glyphs_[static_cast<std::size_t>(originRow_ + row) * frameColumns_ + originColumn_ +
                  column];
    }
  }
  if (viewRows > 0) {
    targetCursorRow_ = cursorRow - originRow_;
    targetCursorColumn_ = cursorColumn - originColumn_;
  } else {
    targetCursorRow_ = 0;
    targetCursorColumn_ = 0;
  }
  if (!fits) {
    const std::string message = sizeMessage(frameRows_, frameColumns_, size_);
    const std::size_t base = static_cast<std::size_t>(size_.rows - 1) * size_.columns;
    const std::size_t length = std::min(message.size(), static_cast<std::size_t>(size_.columns));
    for (std::size_t i = 0; i < length; ++i) target_[base + i] = static_cast<char32_t>(message[i]);
  }
}

void TerminalRenderer::updateRow(int row, std::string& out) {
  const std::size_t base = static_cast<std::size_t>(row) * size_.columns;
  int tail = size_.columns;  // the blanks from here to the row's end
  while (tail > 0 && target_[base + tail - 1] == U' ') --tail;
  int stale = 0;
  for (int column = tail; column < size_.columns; ++column) stale += shown_[base + column] != U' ';
  const bool erase = stale >= kEraseThreshold;

  const int end = erase ? tail : size_.columns;
  for (int column = 0; column < end; ++column) {
    if (target_[base + column] == shown_[base + column]) continue;
    moveTo(row, column, out);
    put(row, column, out);
  }
  if (erase) {
    moveTo(row, tail, out);
    out += "\x1b[K";
    std::fill(shown_.begin() + base + tail, shown_.begin() + base + size_.columns, U' ');
  }
}

void TerminalRenderer::moveTo(int row, int column, std::string& out) {
  const bool known = cursorRow_ >= 0;
  if (known && row == cursorRow_ && column == cursorColumn_) return;
  std::string best = absoluteMove(row, column);
  if (known && row == cursorRow_ && column > cursorColumn_) {
    // Writing the cells in between again may be shorter than any move.
    const std::size_t base = static_cast<std::size_t>(row) * size_.columns;
    std::size_t gap = 0;
    for (int c = cursorColumn_; c < column; ++c) gap += utf8Size(shown_[base + c]);
    const std::string forward = csi(column - cursorColumn_, 'C');
    if (gap <= std::min(forward.size(), best.size())) {
      for (int c = cursorColumn_; c < column; ++c) appendUtf8(out, shown_[base + c]);
      cursorColumn_ = column;
      return;
    }
    if (forward.size() < best.size()) best = forward;
  } else if (known && row == cursorRow_ && column < cursorColumn_) {
    const std::string back = column == 0 ? "\r" : "\r" + csi(column, 'C');
    if (back.size() < best.size()) best = back;
  } else if (known && row == cursorRow_ + 1 && column == 0) {
    best = "\r\n";  // a line feed from above the last row, so it cannot scroll
  }
  out += best;
  cursorRow_ = row;
  cursorColumn_ = column;
}

void TerminalRenderer::put(int row, int column, std::string& out) {
  const std::size_t index = static_cast<std::size_t>(row) * size_.columns + column;
  appendUtf8(out, target_[index]);
  shown_[index] = target_[index];
  if (++cursorColumn_ >= size_.columns) {
    cursorRow_ = -1;  // at the right margin terminals differ; the next move is absolute
    cursorColumn_ = -1;
  }
}

}  // namespace torvek
