// Shows the pixels of one 8-pixel-wide character cell as a Unicode braille pattern (2 x 4 dots),
// so that a text terminal can give an impression of the graphics screen.
#pragma once

#include <cstdint>

#include "platform/frame.h"

namespace torvek {

// The first pixel line of dot row `dotRow` (0..4; 4 gives the cell height) within a cell of
// `cellHeight` lines. The lines are shared out as evenly as possible, the longer blocks first:
// 4, 4, 4, 4 for 16 lines and 4, 3, 4, 3 for 14.
int brailleDotRowStart(int cellHeight, int dotRow);

// The eight dots of the cell at (row, column), 1-based, in the bit order of the Unicode braille
// block: bits 0-2 are the left column's top three dots, bits 3-5 the right column's, bit 6 the
// left bottom dot and bit 7 the right bottom one. A dot is set when any pixel of its block (4
// pixels wide) is not colour 0. A cell that lies partly outside the pixels reads only its part.
std::uint8_t brailleDots(const Frame& frame, int row, int column);

// The dots of every cell of a row (1-based) into dots[0 .. columns - 1]: the same patterns as
// brailleDots, found eight pixels at a time.
void brailleRowDots(const Frame& frame, int row, std::uint8_t* dots);

// The braille character of a dot pattern, U+2800 + dots.
constexpr char32_t brailleCharacter(std::uint8_t dots) {
  return U'\u2800' + dots;
}

}  // namespace torvek
