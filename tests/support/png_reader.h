// Reading the snapshot pictures back as colour indices, and comparing two of them pixel by
// pixel with a diff picture for whoever reads a failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace torvek::testing {

// A picture of colour indices into the 16-colour palette; pixel (0, 0) is the top-left corner.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;  // width * height, row by row

  std::uint8_t at(int x, int y) const { return indices[static_cast<std::size_t>(y) * width + x]; }
  std::uint8_t& at(int x, int y) { return indices[static_cast<std::size_t>(y) * width + x]; }
};

// A blank (colour 0) picture of that size.
IndexedPicture blankPicture(int width, int height);

// Reads a 4-bit or 8-bit palette PNG without expanding the palette, so that each pixel is its
// palette index. Throws std::runtime_error when the file is missing or is no such PNG.
IndexedPicture readIndexedPng(const std::filesystem::path& path);

// Pixels that a comparison leaves out (for instance the cells of a text prompt).
using PixelMask = std::function<bool(int x, int y)>;

// Exact comparison of every pixel that the mask does not leave out. On a mismatch it writes
// `base`.out.png (the actual picture) and `base`.diff.png (grey: equal and lit, red: expected
// but missing, green: lit but not expected, blue: left out) and reports how many pixels differ.
::testing::AssertionResult picturesMatch(const IndexedPicture& actual,
                                         const IndexedPicture& expected, const PixelMask& ignored,
                                         const std::filesystem::path& base);

}  // namespace torvek::testing
