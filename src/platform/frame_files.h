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

// Writes the frame at its native size with the 16-colour palette. Returns false and sets
// error when the file cannot be written.
bool writeFramePng(const std::string& path, const Frame& frame, std::string& error);

// Writes any colour-index picture (width * height indices into the 16-colour palette).
bool writeIndexedPng(const std::string& path, int width, int height,
                     const std::vector<std::uint8_t>& indices, std::string& error);

}  // namespace torvek
