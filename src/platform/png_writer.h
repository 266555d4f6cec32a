// Encodes a picture of colour indices as a 4-bit palette PNG with the 16-colour palette,
// handing the bytes to a sink, so that one encoder fills a file or memory alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace torvek {

// Called with each piece of the PNG in order; returns false to stop the encoding.
using PngSink = std::function<bool(const std::uint8_t* bytes, std::size_t size)>;

// Encodes width * height indices (0..15, row by row) at zlib level 1. Returns false when the
// sink refused a piece; throws std::bad_alloc when memory runs out.
bool encodePalettePng(int width, int height, const std::uint8_t* indices, const PngSink& sink);

}  // namespace torvek
