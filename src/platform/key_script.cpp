// Reading key scripts into keys.
#include "platform/key_script.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "platform/cp437.h"

namespace torvek {

namespace {

// Turns key-script text into keys and single keys back into text. readKeyScript loads the raw
// bytes from a file or standard input, parseKeyScript walks them once from front to back, and
// keyScriptText picks a spelling for one key. Both directions look names up in the same table. The
// first fault in a script throws KeyScriptError, so a caller never gets a partly parsed list.
struct NamedKey {
  std::string_view name;
  Key key;
};

// Names here must be in upper case, because the parser upper-cases the text between the braces
// before comparing. When writing, the first entry with an equal key gives the name.
constexpr NamedKey kNamedKeys[] = {
    {"ENTER", characterKey(keycode::kEnter)},
    {"ESC", characterKey(keycode::kEscape)},
    {"TAB", characterKey(keycode::kTab)},
    {"BS", characterKey(keycode::kBackspace)},
    {"DEL", extendedKey(scancode::kDelete)},
    {"INS", extendedKey(scancode::kInsert)},
    {"HOME", extendedKey(scancode::kHome)},
    {"END", extendedKey(scancode::kEnd)},
    {"LEFT", extendedKey(scancode::kLeft)},
    {"RIGHT", extendedKey(scancode::kRight)},
    {"UP", extendedKey(scancode::kUp)},
    {"DOWN", extendedKey(scancode::kDown)},
    {"PGUP", extendedKey(scancode::kPageUp)},
    {"PGDN", extendedKey(scancode::kPageDown)},
    {"F1", extendedKey(scancode::kF1)},
    {"F2", extendedKey(scancode::kF1 + 1)},
    {"F3", extendedKey(scancode::kF1 + 2)},
    {"F4", extendedKey(scancode::kF1 + 3)},
    {"F5", extendedKey(scancode::kF1 + 4)},
    {"F6", extendedKey(scancode::kF1 + 5)},
    {"F7", extendedKey(scancode::kF1 + 6)},
    {"F8", extendedKey(scancode::kF1 + 7)},
    {"F9", extendedKey(scancode::kF1 + 8)},
    {"F10", extendedKey(scancode::kF1 + 9)},
    {"F11", extendedKey(scancode::kF11)},
    {"F12", extendedKey(scancode::kF12)},
    {"CTRL+C", characterKey(keycode::kCtrlC)},
    {"CTRL+U", characterKey(keycode::kCtrlU)},
    {"CTRL+LEFT", extendedKey(scancode::kCtrlLeft)},
    {"CTRL+RIGHT", extendedKey(scancode::kCtrlRight)},
    {"CTRL+END", extendedKey(scancode::kCtrlEnd)},
};

std::string upper(std::string_view text) {
  std::string out(text);
  // The cast is needed for bytes above 127: where char is signed they are negative, and toupper is
  // undefined for such values.
  for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

// "CODE n" or "SCAN n" (n from 1 to 255): any key by its numbers, for keys without a name.
std::optional<Key> numberedKey(std::string_view name) {
  const bool code = name.starts_with("CODE ");
  if (!code && !name.starts_with("SCAN ")) return std::nullopt;
  const std::string_view digits = name.substr(5);
  // At most three digits keeps the value at 999 or below, so the sum cannot overflow before the
  // range check. Leading zeros pass: "CODE 007" is code 7.
  if (digits.empty() || digits.size() > 3) return std::nullopt;
  int value = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  if (value > 255) return std::nullopt;
  const auto number = static_cast<std::uint8_t>(value);
  // Code 0 is the mark of an extended key, and every extended key has a scan code.
  if (number == 0) return std::nullopt;
  return code ? characterKey(number) : extendedKey(number);
}

[[noreturn]] void fail(std::size_t line, std::size_t column, const std::string& what) {
  throw KeyScriptError{"key script line " + std::to_string(line) + ", column " +
                       std::to_string(column) + ": " + what};
}

}  // namespace

std::vector<Key> parseKeyScript(std::string_view text) {
  std::vector<Key> keys;
  std::size_t line = 1;
  std::size_t at = 0;
  std::size_t lineStart = 0;
  bool atLineStart = true;
  while (at < text.size()) {
    // Columns start at 1 and count bytes, so a character of two UTF-8 bytes moves the next column
    // on by two.
    const std::size_t column = at - lineStart + 1;
    const char ch = text[at];
    // A comment gives no key at all, not even ENTER for its own line end. It runs to the next line
    // feed; without one, the script ends here.
    if (atLineStart && ch == '#') {
      const std::size_t end = text.find('\n', at);
      if (end == std::string_view::npos) break;
      at = end + 1, lineStart = at, ++line;
      continue;
    }
    atLineStart = false;
    if (ch == '\n' || ch == '\r') {
      keys.push_back(characterKey(keycode::kEnter));
      // CR LF counts as one line end: "a\r\nb" gives a, ENTER, b, while a lone CR or LF also gives
      // one ENTER.
      at += (ch == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
      lineStart = at, ++line, atLineStart = true;
      continue;
    }
    if (ch == '\0') fail(line, column, "a NUL byte is not a key");
    if (ch == '{') {
      if (at + 1 < text.size() && text[at + 1] == '{') {
        keys.push_back(characterKey('{'));
        at += 2;
        continue;
      }
      const std::size_t close = text.find('}', at);
      const std::size_t newline = text.find('\n', at);
      // A name must close on its own line. If no line feed follows, newline is npos, the largest
      // value, and the second test cannot fail a brace that was found.
      if (close == std::string_view::npos || close > newline) {
        fail(line, column, "'{' without a closing '}' (write {{ for a brace)");
      }
      const std::string name = upper(text.substr(at + 1, close - at - 1));
      bool found = false;
      for (const NamedKey& named : kNamedKeys) {
        if (named.name == name) {
          keys.push_back(named.key);
          found = true;
          break;
        }
      }
      // Numbers are tried only when the table had no match. The name is already upper case, so
      // {code 65} works like {CODE 65}.
      if (const std::optional<Key> numbered = found ? std::nullopt : numberedKey(name)) {
        keys.push_back(*numbered);
        found = true;
      }
      if (!found)
        fail(line, column,
             "unknown key name {" + std::string(text.substr(at + 1, close - at - 1)) + "}");
      at = close + 1;
      continue;
    }
    char32_t character = 0;
    const std::size_t used = decodeUtf8(text.substr(at), character);
    // The decoder's mark for bad bytes is also a real character, so U+FFFD counts as an error
    // unless the text spells it out in its own three bytes.
    if (character == U'\uFFFD' && !(used == 3 && text.substr(at, 3) == "\xEF\xBF\xBD")) {
      fail(line, column, "invalid UTF-8");
    }
    const std::optional<std::uint8_t> code = unicodeToCp437(character);
    if (!code || *code == 0) fail(line, column, "a character the PC character set does not have");
    keys.push_back(characterKey(*code));
    at += used;
  }
  return keys;
}

std::string keyScriptText(Key key, bool atLineStart) {
  // ENTER and the brace come before the table and the plain case: the table would give {ENTER},
  // and a single brace would be read back as the start of a name.
  if (key == characterKey(keycode::kEnter)) return "\n";
  if (key == characterKey('{')) return "{{";
  for (const NamedKey& named : kNamedKeys) {
    if (named.key == key) return "{" + std::string(named.name) + "}";
  }
  if (key.extended()) return "{SCAN " + std::to_string(key.scan) + "}";
  // Control codes stay numbered, so that a recorded script reads plainly; so does a "#" that
  // would start a comment.
  const bool plain = key.code >= 32 && key.code != 127 && !(atLineStart && key.code == '#');
  // A character stands as itself only if its Unicode form maps back to the same code; otherwise
  // the number is written, as for code 1, which becomes {CODE 1}.
  if (plain && unicodeToCp437(cp437ToUnicode(key.code)) == key.code) {
    std::string text;
    appendUtf8(text, cp437ToUnicode(key.code));
    return text;
  }
  return "{CODE " + std::to_string(key.code) + "}";
}

std::string readKeyScript(const std::string& path) {
  const bool fromStdin = path == "-";
  std::FILE* file = fromStdin ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (errno == ENOMEM) throw std::bad_alloc();  // the program's "Out of memory"
    throw KeyScriptError{"cannot read key script " + path + ": " + std::strerror(errno),
                         errno == EMFILE || errno == ENFILE ? 71 : 64};
  }
  std::string text;
  char buffer[65536];
  bool tooLarge = false;
  bool readError = false;
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    // A short read is not the end; only a read of nothing is, and ferror then tells a failure from
    // the end of the file.
    if (got == 0) {
      readError = std::ferror(file) != 0;
      break;
    }
    // Checked before appending, so the text never grows past the limit; a script of exactly that
    // size is accepted.
    if (text.size() + got > kMaxKeyScriptBytes) {
      tooLarge = true;
      break;
    }
    text.append(buffer, got);
  }
  // Saved before fclose, which may change errno, so that the message below names the read's own
  // error.
  const int savedErrno = errno;
  if (!fromStdin) std::fclose(file);
  if (tooLarge) {
    throw KeyScriptError{"key script " + path + " is larger than " +
                         std::to_string(kMaxKeyScriptBytes / (1024 * 1024)) + " MiB"};
  }
  if (readError) {
    if (savedErrno == ENOMEM) throw std::bad_alloc();
    throw KeyScriptError{"cannot read key script " + path + ": " + std::strerror(savedErrno)};
  }
  return text;
}

}  // namespace torvek
