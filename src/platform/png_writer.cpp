// The 4-bit palette PNG encoder, on libpng.
#include "platform/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <new>
#include <vector>

#include "platform/frame.h"

namespace torvek {

namespace {

struct SinkState {
  const PngSink* sink;
  bool refused = false;
};

extern "C" void pngWriteToSink(png_structp png, png_bytep data, png_size_t size) {
  auto* state = static_cast<SinkState*>(png_get_io_ptr(png));
  if (!(*state->sink)(data, size)) {
    state->refused = true;
    png_error(png, "the sink refused the bytes");
  }
}

extern "C" void pngFlushNothing(png_structp) {}

// Two pixels a byte, the left one in the high half.
void packRow(const std::uint8_t* indices, int width, std::uint8_t* packed) {
  const int pairs = width / 2;
  for (int i = 0; i < pairs; ++i) {
    packed[i] = static_cast<std::uint8_t>((indices[2 * i] << 4) | (indices[2 * i + 1] & 0x0F));
  }
  if (width % 2 != 0) packed[pairs] = static_cast<std::uint8_t>(indices[width - 1] << 4);
}

// libpng's errors and warnings say nothing on stderr: the failure is told as the program's own
// (a refused write, or "Out of memory"). The error jumps back as libpng's own handler would
// (to the point set below, or out of png_create_write_struct while it runs).
void pngSilentError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void pngSilentWarning(png_structp, png_const_charp) {}

}  // namespace

bool encodePalettePng(int width, int height, const std::uint8_t* indices, const PngSink& sink) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngSilentError, pngSilentWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    throw std::bad_alloc();
  }
  SinkState state{&sink};
  // Made before the jump point, so that no object with a destructor is skipped by a jump.
  std::vector<std::uint8_t> packed(static_cast<std::size_t>(width + 1) / 2);
  if (setjmp(png_jmpbuf(png))) {
    // libpng fails here only when it cannot allocate or the sink refused.
    png_destroy_write_struct(&png, &info);
    if (state.refused) return false;
    throw std::bad_alloc();
  }
  png_set_write_fn(png, &state, pngWriteToSink, pngFlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 4,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    palette[i].red = static_cast<png_byte>(kPalette[i] >> 16);
    palette[i].green = static_cast<png_byte>(kPalette[i] >> 8);
    palette[i].blue = static_cast<png_byte>(kPalette[i]);
  }
  png_set_PLTE(png, info, palette, 16);
  // Snapshots are written at every key wait: fast compression keeps a run short. These mostly
  // black pictures are runs of one index: unfiltered and coded as runs they come out both
  // smaller and faster than with any filter or the general matcher.
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_buffer_size(png, 1 << 16);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    packRow(indices + static_cast<std::size_t>(y) * width, width, packed.data());
    png_write_row(png, packed.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace torvek
