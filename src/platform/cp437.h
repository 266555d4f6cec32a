// Code page 437, the PC character set, and its mapping to and from Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvek {

// The Unicode character shown for a code page 437 byte (code 0 shows as a blank).
char32_t cp437ToUnicode(std::uint8_t code);

// The code page 437 byte of a Unicode character, if the code page has it.
std::optional<std::uint8_t> unicodeToCp437(char32_t character);

// Appends the UTF-8 encoding of one Unicode character.
void appendUtf8(std::string& out, char32_t character);

// A code page 437 text as UTF-8.
std::string cp437ToUtf8(std::string_view text);

// Decodes one UTF-8 character from the front of text. Returns the number of bytes taken
// (0 when text is empty); a malformed or truncated sequence takes one byte and gives U+FFFD.
std::size_t decodeUtf8(std::string_view text, char32_t& character);

}  // namespace torvek
