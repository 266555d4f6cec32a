// The canvas's picture of a frame, and the page's key numbers as PC keys.
#include "platform/canvas_picture.h"

#include <optional>

#include "platform/cp437.h"
#include "platform/window_picture.h"

namespace torvek {

// Converts in both directions between the program and the page: a frame becomes RGBA bytes of a
// fixed size, and a key number becomes a PageKey. The caller's buffer is resized here, so it can
// be reused from frame to frame.
void canvasPicture(const Frame& frame, std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint32_t> rgb;
  framePicture(frame, rgb);
  rgba.resize(static_cast<std::size_t>(kCanvasWidth) * kCanvasHeight * 4);
  // The source columns are the same for every output row, so they are worked out once.
  std::vector<int> sourceColumn(kCanvasWidth);
  for (int x = 0; x < kCanvasWidth; ++x) {
    sourceColumn[x] =
        static_cast<int>((2 * x + 1) * static_cast<long>(frame.width) / (2 * kCanvasWidth));
  }
  std::uint8_t* out = rgba.data();
  for (int y = 0; y < kCanvasHeight; ++y) {
    // Doubling keeps the half pixel in integers: with 350 lines, y = 1 and y = 2 give 1050 / 960
    // and 1750 / 960, both row 1, and y = 479 gives 349, the last row.
    const int sourceRow =
        static_cast<int>((2 * y + 1) * static_cast<long>(frame.height) / (2 * kCanvasHeight));
    const std::uint32_t* line = &rgb[static_cast<std::size_t>(sourceRow) * frame.width];
    for (int x = 0; x < kCanvasWidth; ++x) {
      const std::uint32_t colour = line[sourceColumn[x]];
      *out++ = static_cast<std::uint8_t>(colour >> 16);
      *out++ = static_cast<std::uint8_t>(colour >> 8);
      *out++ = static_cast<std::uint8_t>(colour);
      *out++ = 0xFF;
    }
  }
}

PageKey pageKey(int value) {
  PageKey key;
  if ((value & kTypedCharacter) != 0) {
    const std::optional<std::uint8_t> code =
        unicodeToCp437(static_cast<char32_t>(value & ~kTypedCharacter));
    // Codes 1..31 are the control keys; their pictures (such as the arrows) are not typed.
    if (code && *code >= 32) key = PageKey{true, *code, 0};
    return key;
  }
  if (value == kPrintScreen) {
    key.printScreen = true;
    return key;
  }
  key.valid = true;
  // 0x4800 gives code 0 and scan 0x48.
  key.code = static_cast<std::uint8_t>(value & 0xFF);
  key.scan = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  return key;
}

}  // namespace torvek
