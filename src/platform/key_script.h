// Key scripts: text in which each character is typed as that key, a line end is ENTER,
// braces name other keys ({ESC}, {F1}, {CTRL+C}, ...; {CODE n} and {SCAN n} any character
// code or extended key by number), "{{" is a brace, and a line that starts with "#" is a comment.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key.h"

namespace torvek {

struct KeyScriptError {
  std::string message;  // one line, with the line and column where it applies
  int status = 64;      // 71 when the system ran out of open files
};

// The largest key script read; a larger one is refused rather than read into memory.
inline constexpr std::size_t kMaxKeyScriptBytes = 16 * 1024 * 1024;

// Throws KeyScriptError for an unknown key name, an unclosed brace, a NUL byte, invalid
// UTF-8 or a character that the PC character set does not have.
std::vector<Key> parseKeyScript(std::string_view text);

// One key as key-script text that parseKeyScript reads back as that key: a printable
// character as itself (in UTF-8), ENTER as a line end, "{{" for a brace, the rest in braces.
// atLineStart tells whether the text goes at the start of a line, where "#" would begin a
// comment.
std::string keyScriptText(Key key, bool atLineStart);

// Reads a key script from a file ("-" is standard input). Throws KeyScriptError when the
// file cannot be read or is too large.
std::string readKeyScript(const std::string& path);

}  // namespace torvek
