// Writing frames as text and PNG files.
#include "platform/frame_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/cp437.h"
#include "platform/png_writer.h"

namespace torvek {

// Turns a frame into UTF-8 text or PNG bytes. Both PNG routes go through encodeIndexedPng, which
// gathers the encoded bytes in memory; encodeFramePng feeds it the frame's pixels, and
// writeIndexedPng puts its result in a file.
std::string frameText(const Frame& frame) {
  std::string text;
  // Room for two bytes a character and the line ends; a longer text just grows the string.
  text.reserve(static_cast<std::size_t>(frame.rows) * (frame.columns + 1) * 2);
  for (int row = 1; row <= frame.rows; ++row) {
    for (int column = 1; column <= frame.columns; ++column) {
      // A cell not written since it was cleared gives a blank, so every line keeps its full number
      // of columns.
      const std::uint8_t code =
          frame.hasCharacter(row, column) ? frame.character(row, column) : ' ';
      appendUtf8(text, cp437ToUnicode(code));
    }
    text += '\n';
  }
  return text;
}

std::string encodeIndexedPng(int width, int height, const std::vector<std::uint8_t>& indices) {
  std::string bytes;
  encodePalettePng(width, height, indices.data(),
                   [&bytes](const std::uint8_t* data, std::size_t size) {
                     bytes.append(reinterpret_cast<const char*>(data), size);
                     return true;
                   });
  return bytes;
}

std::string encodeFramePng(const Frame& frame) {
  return encodeIndexedPng(frame.width, frame.height, frame.pixels);
}

bool writeIndexedPng(const std::string& path, int width, int height,
                     const std::vector<std::uint8_t>& indices, std::string& error) {
  const std::string bytes = encodeIndexedPng(width, height, indices);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing writes out what is still buffered, so a full disk may show only here; the file is
  // closed after a short write too.
  if (file != nullptr && std::fclose(file) != 0) ok = false;
  if (!ok) error = "cannot write " + path + ": " + std::strerror(errno);
  return ok;
}

}  // namespace torvek
