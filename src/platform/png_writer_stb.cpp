// The snapshot PNG where libpng is not there (the WebAssembly build): the same pixels, as
// 8-bit RGB, through the stb_image_write of Debian's libstb-dev.
#include <new>
#include <vector>

#include "platform/frame.h"
#include "platform/png_writer.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace torvek {

namespace {

// stb hands over the whole file at once, so that the sink sees one piece.
struct Collected {
  std::vector<std::uint8_t> bytes;
};

void collect(void* context, void* data, int size) {
  auto* collected = static_cast<Collected*>(context);
  const auto* begin = static_cast<const std::uint8_t*>(data);
  collected->bytes.insert(collected->bytes.end(), begin, begin + size);
}

}  // namespace

bool encodePalettePng(int width, int height, const std::uint8_t* indices, const PngSink& sink) {
  const std::size_t count = static_cast<std::size_t>(width) * height;
  std::vector<std::uint8_t> rgb(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t colour = kPalette[indices[i] & 15];
    rgb[3 * i] = static_cast<std::uint8_t>(colour >> 16);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(colour >> 8);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(colour);
  }
  Collected collected;
  if (stbi_write_png_to_func(collect, &collected, width, height, 3, rgb.data(), width * 3) == 0) {
    throw std::bad_alloc();  // it fails only when it cannot allocate
  }
  return sink(collected.bytes.data(), collected.bytes.size());
}

}  // namespace torvek
