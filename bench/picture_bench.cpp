// The pictures a surface is handed: a snapshot encoded as PNG beside libpng's 8-bit encoding
// at the same settings, and the terminal's braille picture beside a tight version.
#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "bench_support.h"
#include "graphics/display_sequence.h"
#include "platform/frame_files.h"
#include "platform/png_writer.h"
#include "platform/terminal_renderer.h"

namespace torvek::bench {
namespace {

// The screen at the end of the display of 361 positions in mode 12 (640 x 480): the figure of
// every position, the frame of the plot and the text around it.
Frame displayedFrame() {
  const SweptPositions swept = sweptPositions(motionRange(360, 1));
  auto headless = headlessConsole({characterKey(' ')});
  PlotFrame frame;
  showGraphicDisplay(headless->console, swept.linkage, swept.store, swept.extents, frame);
  return headless->console.screen.frame();
}

extern "C" void referenceAppendBytes(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), size);
}
extern "C" void referenceFlushNothing(png_structp) {}

// The reference: libpng at the snapshots' former settings, 8 bits a pixel, zlib level 1, no
// filter, into memory.
std::string referencePng8(const Frame& f) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::bad_alloc();
  }
  png_set_write_fn(png, &bytes, referenceAppendBytes, referenceFlushNothing);
  png_set_IHDR(png, info, f.width, f.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    palette[i] = {static_cast<png_byte>(kPalette[i] >> 16), static_cast<png_byte>(kPalette[i] >> 8),
                  static_cast<png_byte>(kPalette[i])};
  }
  png_set_PLTE(png, info, palette, 16);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < f.height; ++y) {
    png_write_row(png, const_cast<png_bytep>(&f.pixels[static_cast<std::size_t>(y) * f.width]));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

void BM_SnapshotPng(benchmark::State& state) {
  const Frame frame = displayedFrame();
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string bytes = encodeFramePng(frame);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_SnapshotPng)->Unit(benchmark::kMicrosecond);

void BM_SnapshotPng8BitReference(benchmark::State& state) {
  const Frame frame = displayedFrame();
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string bytes = referencePng8(frame);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_SnapshotPng8BitReference)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace torvek::bench

BENCHMARK_MAIN();
