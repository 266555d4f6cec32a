// A message as one line on stderr, whatever the arguments it repeats: control characters and
// bytes that are not UTF-8 are written as escapes, and a line made long by a long argument is
// cut in its middle (the start names the option, the end says what is wrong).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace torvek {

// The longest message line, in bytes, before it is cut.
inline constexpr std::size_t kMaxMessageBytes = 400;

namespace messagetext {

// The length of the UTF-8 sequence at `at` (1 to 4), or 0 when it is not one; `code` is set.
inline std::size_t utf8Sequence(std::string_view text, std::size_t at, char32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Overlong forms, surrogates and what lies beyond Unicode are not UTF-8.
  const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

inline void appendEscape(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

}  // namespace messagetext

// The text with every control character (C0, DEL, C1, line and paragraph separators) and
// every byte outside a UTF-8 sequence written as \xHH (tab, line end and carriage return as
// \t, \n, \r).
inline std::string escapedText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    const std::size_t length = messagetext::utf8Sequence(text, at, code);
    if (length == 0) {
      messagetext::appendEscape(out, static_cast<unsigned char>(text[at]));
      ++at;
      continue;
    }
    const bool control = code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F) ||
                         code == 0x2028 || code == 0x2029;
    if (!control) {
      out.append(text.substr(at, length));
    } else if (code == '\t') {
      out += "\\t";
    } else if (code == '\n') {
      out += "\\n";
    } else if (code == '\r') {
      out += "\\r";
    } else {
      for (std::size_t i = 0; i < length; ++i) {
        messagetext::appendEscape(out, static_cast<unsigned char>(text[at + i]));
      }
    }
    at += length;
  }
  return out;
}

// The longest piece of a value a refusal quotes, in bytes, before it is cut.
inline constexpr std::size_t kMaxQuotedBytes = 48;

// A value as a refusal quotes it: escaped, and when longer than kMaxQuotedBytes its start (at
// whole characters) followed by "...". A mistyped number is quoted whole; a megabyte is not.
inline std::string shortQuote(std::string_view value) {
  if (value.size() <= kMaxQuotedBytes) {
    std::string whole = escapedText(value);
    if (whole.size() <= kMaxQuotedBytes) return whole;
  }
  std::string text;
  for (std::size_t at = 0; at < value.size();) {
    char32_t code = 0;
    const std::size_t length = std::max<std::size_t>(1, messagetext::utf8Sequence(value, at, code));
    const std::string piece = escapedText(value.substr(at, length));
    if (text.size() + piece.size() > kMaxQuotedBytes - 3) break;
    text += piece;
    at += length;
  }
  return text + "...";
}

// The message escaped and, when longer than kMaxMessageBytes, cut in its middle at whole
// characters, with " [...] " standing for what was left out.
inline std::string messageLine(std::string_view message) {
  std::string text = escapedText(message);
  if (text.size() <= kMaxMessageBytes) return text;
  const std::size_t keep = (kMaxMessageBytes - 7) / 2;
  const auto continuation = [&](std::size_t i) {
    return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
  };
  std::size_t head = keep;
  while (head > 0 && continuation(head)) --head;
  std::size_t tail = text.size() - keep;
  while (tail < text.size() && continuation(tail)) ++tail;
  return text.substr(0, head) + " [...] " + text.substr(tail);
}

}  // namespace torvek
