// The pictures a surface is handed: a snapshot encoded as PNG beside libpng's 8-bit encoding
// at the same settings, and the terminal's braille picture beside a tight version.
#include <benchmark/benchmark.h>
#include <png.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bench_support.h"
#include "graphics/display_sequence.h"
#include "platform/cp437.h"
#include "platform/frame_files.h"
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

// The reference of the braille picture, written for comparison only: a row of cells at a time,
// the eight pixels of each cell line read as one word and ORed into its dot row, then the
// whole picture written out as UTF-8, a cursor move at the start of each row.
void referenceBraille(const Frame& f, std::string& out) {
  static_assert(std::endian::native == std::endian::little);
  constexpr std::uint8_t kBits[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  int dotRowOfLine[32];
  for (int line = 0; line < f.cellHeight; ++line) {
    dotRowOfLine[line] = (line * 4 + 3) / f.cellHeight;  // the last dot row starting at or before
    while ((dotRowOfLine[line] * f.cellHeight + 3) / 4 > line) --dotRowOfLine[line];
  }
  out.clear();
  std::uint64_t words[80][4];
  for (int row = 0; row < f.rows; ++row) {
    std::memset(words, 0, sizeof words);
    for (int line = 0; line < f.cellHeight; ++line) {
      const std::uint8_t* pixels =
          &f.pixels[static_cast<std::size_t>(row * f.cellHeight + line) * f.width];
      const int dotRow = dotRowOfLine[line];
      for (int column = 0; column < 80; ++column) {
        std::uint64_t word;
        std::memcpy(&word, pixels + column * 8, 8);
        words[column][dotRow] |= word;
      }
    }
    out += "\x1b[";
    out += std::to_string(row + 1);
    out += 'H';
    for (int column = 0; column < 80; ++column) {
      const std::size_t cell = static_cast<std::size_t>(row) * f.columns + column;
      char32_t glyph = U' ';
      if (f.occupied[cell] != 0) {
        glyph = cp437ToUnicode(f.characters[cell]);
      } else {
        std::uint8_t dots = 0;
        for (int dotRow = 0; dotRow < 4; ++dotRow) {
          if (static_cast<std::uint32_t>(words[column][dotRow]) != 0) dots |= kBits[dotRow][0];
          if ((words[column][dotRow] >> 32) != 0) dots |= kBits[dotRow][1];
        }
        if (dots != 0) glyph = U'\u2800' + dots;
      }
      appendUtf8(out, glyph);
    }
  }
}

// The whole braille picture of the displayed frame, as the first present of a terminal
// surface writes it.
void BM_BraillePicture(benchmark::State& state) {
  const Frame frame = displayedFrame();
  std::string out;
  for (auto _ : state) {
    TerminalRenderer renderer;
    out.clear();
    renderer.render(frame, {frame.rows, frame.columns}, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_BraillePicture)->Unit(benchmark::kMicrosecond);

void BM_BraillePictureTightReference(benchmark::State& state) {
  const Frame frame = displayedFrame();
  std::string out;
  for (auto _ : state) {
    referenceBraille(frame, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_BraillePictureTightReference)->Unit(benchmark::kMicrosecond);

// A present of an unchanged frame: the picture is composed again and nothing is sent.
void BM_BraillePresentUnchanged(benchmark::State& state) {
  const Frame frame = displayedFrame();
  TerminalRenderer renderer;
  std::string out;
  renderer.render(frame, {frame.rows, frame.columns}, out);
  for (auto _ : state) {
    out.clear();
    renderer.render(frame, {frame.rows, frame.columns}, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_BraillePresentUnchanged)->Unit(benchmark::kMicrosecond);

// Both pictures one after the other; the counter is the renderer's time over the reference's.
void BM_BrailleOverTightRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const Frame frame = displayedFrame();
  std::string out, reference;
  Clock::duration pictureTime{}, referenceTime{};
  for (auto _ : state) {
    const auto start = Clock::now();
    TerminalRenderer renderer;
    out.clear();
    renderer.render(frame, {frame.rows, frame.columns}, out);
    benchmark::DoNotOptimize(out.data());
    const auto middle = Clock::now();
    referenceBraille(frame, reference);
    benchmark::DoNotOptimize(reference.data());
    const auto end = Clock::now();
    pictureTime += middle - start;
    referenceTime += end - middle;
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
  }
  state.counters["ratio"] =
      std::chrono::duration<double>(pictureTime) / std::chrono::duration<double>(referenceTime);
}
BENCHMARK(BM_BrailleOverTightRatio)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Both encodings one after the other; the counter is the snapshot's time over libpng's 8-bit.
void BM_SnapshotOverReferenceRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const Frame frame = displayedFrame();
  Clock::duration snapshotTime{}, referenceTime{};
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(encodeFramePng(frame).size());
    const auto middle = Clock::now();
    benchmark::DoNotOptimize(referencePng8(frame).size());
    const auto end = Clock::now();
    snapshotTime += middle - start;
    referenceTime += end - middle;
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
  }
  state.counters["ratio"] =
      std::chrono::duration<double>(snapshotTime) / std::chrono::duration<double>(referenceTime);
}
BENCHMARK(BM_SnapshotOverReferenceRatio)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace torvek::bench

BENCHMARK_MAIN();
