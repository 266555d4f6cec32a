// Reading palette PNGs back as colour indices, and the pixel comparison with its diff picture.
#include "support/png_reader.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "platform/frame_files.h"

namespace torvek::testing {

namespace fs = std::filesystem;

IndexedPicture blankPicture(int width, int height) {
  IndexedPicture picture;
  picture.width = width;
  picture.height = height;
  picture.indices.assign(static_cast<std::size_t>(width) * height, 0);
  return picture;
}

IndexedPicture readIndexedPng(const fs::path& path) {
  // The deleter closes the file on return and on each throw below.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) throw std::runtime_error("cannot open " + path.string());
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("out of memory reading " + path.string());
  }
  IndexedPicture picture;
  // libpng reports an error by jumping back here, so a failure in the calls below ends in this
  // exception, after the read structures are released.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("cannot read " + path.string());
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  const int depth = png_get_bit_depth(png, info);
  // Only palette pictures pass, since the result holds indices and not colours; interlaced ones
  // are refused because the loop below reads each row once, in a single pass.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || (depth != 4 && depth != 8) ||
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error(path.string() + " is not a 4-bit or 8-bit palette PNG");
  }
  png_set_packing(png);  // 4-bit pixels unpacked to one index a byte
  // Must follow the packing request and come before the first row, so that the row layout libpng
  // uses is the unpacked one.
  png_read_update_info(png, info);
  picture = blankPicture(static_cast<int>(png_get_image_width(png, info)),
                         static_cast<int>(png_get_image_height(png, info)));
  for (int y = 0; y < picture.height; ++y) {
    // Each row is written straight into the picture, one byte for each pixel, so width bytes
    // starting at column 0 must lie together.
    png_read_row(png, &picture.at(0, y), nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return picture;
}

::testing::AssertionResult picturesMatch(const IndexedPicture& actual,
                                         const IndexedPicture& expected, const PixelMask& ignored,
                                         const fs::path& base) {
  // Sizes are compared first because the loops below use one pair of coordinates for both
  // pictures; no files are written in this case.
  if (actual.width != expected.width || actual.height != expected.height) {
    return ::testing::AssertionFailure()
           << "picture is " << actual.width << " x " << actual.height << ", expected "
           << expected.width << " x " << expected.height;
  }
  constexpr std::uint8_t kEqualLit = 8, kMissing = 12, kExtra = 10, kLeftOut = 1;
  IndexedPicture diff = blankPicture(actual.width, actual.height);
  long differing = 0;
  int firstX = -1, firstY = -1;
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      // The mask may be empty, and then no pixel is left out. A masked pixel gets its own index in
      // the diff and never counts as differing.
      if (ignored && ignored(x, y)) {
        diff.at(x, y) = kLeftOut;
        continue;
      }
      const std::uint8_t a = actual.at(x, y);
      const std::uint8_t e = expected.at(x, y);
      if (a == e) {
        diff.at(x, y) = a != 0 ? kEqualLit : 0;
        continue;
      }
      // The expected pixel alone picks the mark: expected 15 with actual 0 gives 12, and so does
      // expected 15 with actual 7, while expected 0 with actual 7 gives 10.
      diff.at(x, y) = e != 0 ? kMissing : kExtra;
      // The count is tested before it is raised, so only the first difference, in order of rows
      // from the top, sets the reported position.
      if (differing++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  }
  // A match returns before any file is written; the two pictures appear only beside a failure.
  if (differing == 0) return ::testing::AssertionSuccess();
  std::string error;
  const std::string out = base.string() + ".out.png";
  const std::string diffPath = base.string() + ".diff.png";
  writeIndexedPng(out, actual.width, actual.height, actual.indices, error);
  writeIndexedPng(diffPath, diff.width, diff.height, diff.indices, error);
  // The indices are converted to int because a stream would print a std::uint8_t as a character.
  return ::testing::AssertionFailure()
         << differing << " pixels differ, the first at (" << firstX << ", " << firstY
         << "): actual " << int(actual.at(firstX, firstY)) << ", expected "
         << int(expected.at(firstX, firstY)) << "; see " << out << " and " << diffPath;
}

}  // namespace torvek::testing
