// A frame written out: its character grid as UTF-8 text and its pixels as a palette PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/frame.h"

namespace torvek {

// One line per row, exactly 80 characters each (empty cells as blanks), code page 437 shown
// as UTF-8, each line ended by a line feed.
std::string frameText(const Frame& frame);

// The frame at its native size as a 16-colour palette PNG, in memory (written out through an
// output folder). Throws std::bad_alloc when memory runs out.
std::string encodeFramePng(const Frame& frame);
std::string encodeIndexedPng(int width, int height, const std::vector<std::uint8_t>& indices);

// Writes any colour-index picture (width * height indices into the 16-colour palette).
bool writeIndexedPng(const std::string& path, int width, int height,
                     const std::vector<std::uint8_t>& indices, std::string& error);

}  // namespace torvek
