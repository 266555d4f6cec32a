// Writing frames as text and PNG files.
#include "platform/frame_files.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/cp437.h"

namespace torvek {

std::string frameText(const Frame& frame) {
  std::string text;
  text.reserve(static_cast<std::size_t>(frame.rows) * (frame.columns + 1) * 2);
  for (int row = 1; row <= frame.rows; ++row) {
    for (int column = 1; column <= frame.columns; ++column) {
      const std::uint8_t code =
          frame.hasCharacter(row, column) ? frame.character(row, column) : ' ';
      appendUtf8(text, cp437ToUnicode(code));
    }
    text += '\n';
  }
  return text;
}

namespace {

extern "C" void appendPngBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* bytes = static_cast<std::string*>(png_get_io_ptr(png));
  bytes->append(reinterpret_cast<const char*>(data), size);
}

extern "C" void flushNothing(png_structp) {}

}  // namespace

std::string encodeIndexedPng(int width, int height, const std::vector<std::uint8_t>& indices) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    throw std::bad_alloc();
  }
  if (setjmp(png_jmpbuf(png))) {
    // libpng fails here only when it cannot allocate.
    png_destroy_write_struct(&png, &info);
    throw std::bad_alloc();
  }
  png_set_write_fn(png, &bytes, appendPngBytes, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    palette[i].red = static_cast<png_byte>(kPalette[i] >> 16);
    palette[i].green = static_cast<png_byte>(kPalette[i] >> 8);
    palette[i].blue = static_cast<png_byte>(kPalette[i]);
  }
  png_set_PLTE(png, info, palette, 16);
  // Snapshots are written at every key wait: fast compression keeps a run short, and these
  // mostly black palette pictures shrink well at any level.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(&indices[static_cast<std::size_t>(y) * width]));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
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
  if (file != nullptr && std::fclose(file) != 0) ok = false;
  if (!ok) error = "cannot write " + path + ": " + std::strerror(errno);
  return ok;
}

}  // namespace torvek
