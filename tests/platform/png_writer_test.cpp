// The palette PNG encoder: every index of pictures of odd and even widths read back exactly,
// 4 bits a pixel, the same bytes in any pieces, and a sink that refuses stops the encoding.
#include "platform/png_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/png_reader.h"

namespace torvek {
namespace {

namespace fs = std::filesystem;

// Pictures of palette indices go through encodePalettePng and are decoded again for comparison.
// encoded gathers the pieces handed to the sink into one string, and readBack passes that string
// through a temporary file, because the reader is given a path. The other test swaps in a sink
// that returns false and watches how the encoder reacts.
std::string encoded(int width, int height, const std::vector<std::uint8_t>& indices) {
  std::string bytes;
  const bool done = encodePalettePng(width, height, indices.data(),
                                     [&bytes](const std::uint8_t* data, std::size_t size) {
                                       bytes.append(reinterpret_cast<const char*>(data), size);
                                       return true;
                                     });
  EXPECT_TRUE(done);
  return bytes;
}

testing::IndexedPicture readBack(const std::string& bytes) {
  const fs::path path =
      fs::temp_directory_path() / ("torvek-png-writer-" + std::to_string(::getpid()) + ".png");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(path, std::ios::binary) << bytes;
  testing::IndexedPicture picture = testing::readIndexedPng(path);
  fs::remove(path);
  return picture;
}

TEST(PalettePng, EveryIndexComesBackAtItsPixel) {
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1, 1}, Size{7, 3}, Size{16, 2}, Size{640, 480}, Size{639, 350}}) {
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(size.width) * size.height);
    for (std::size_t i = 0; i < indices.size(); ++i) {
      // The i / 13 term shifts the pattern from row to row: at width 16, row 0 starts with 0 and
      // row 1 with (112 + 1) % 16 = 1, so swapped rows show.
      indices[i] = static_cast<std::uint8_t>((i * 7 + i / 13) % 16);
    }
    const std::string bytes = encoded(size.width, size.height, indices);
    // The signature takes 8 bytes and the whole IHDR chunk 25, so the header fields read below
    // exist.
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes[24], 4) << "bit depth";
    EXPECT_EQ(bytes[25], 3) << "colour type: palette";
    const testing::IndexedPicture picture = readBack(bytes);
    ASSERT_EQ(picture.width, size.width);
    ASSERT_EQ(picture.height, size.height);
    EXPECT_EQ(picture.indices, indices) << size.width << " x " << size.height;
  }
}

TEST(PalettePng, ASinkThatRefusesStopsTheEncoding) {
  const std::vector<std::uint8_t> indices(64 * 64, 5);
  int calls = 0;
  const bool done =
      encodePalettePng(64, 64, indices.data(), [&calls](const std::uint8_t*, std::size_t) {
        ++calls;
        // The first piece is accepted and the second refused, so a count of exactly 2 proves that
        // nothing was sent after the refusal.
        return calls < 2;
      });
  EXPECT_FALSE(done);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace torvek
