// Reading the one capability the terminal surface needs from the terminfo database.
#include "platform/terminal_capability.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace torvek {

namespace {

// The magic number decides only how wide the entry's numbers are; the string offsets take 16 bits
// in both formats.
constexpr int kLegacyMagic = 0432;     // numbers of 16 bits
constexpr int kExtendedMagic = 01036;  // numbers of 32 bits
constexpr int kCursorAddress = 10;     // "cup" among the strings of every terminfo entry
// A longer file is cut here, and the parser then rejects it if its string table runs past the cut.
constexpr std::size_t kLargestEntry = 1 << 16;

// Joins two bytes, low one first, whatever the host's byte order. The casts to unsigned char stop
// a byte above 127 from spreading its sign, and the last one restores the sign of the whole: FF FF
// gives -1. The caller must make sure that at + 1 is inside the bytes.
int shortAt(std::string_view bytes, std::size_t at) {
  const auto low = static_cast<unsigned char>(bytes[at]);
  const auto high = static_cast<unsigned char>(bytes[at + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

std::optional<std::string> readEntry(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  bytes.resize(kLargestEntry);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// An entry is filed under its first letter, or that letter's code in hexadecimal.
std::vector<std::string> entryPaths(const std::string& directory, const std::string& name) {
  // Two digits and the closing NUL: "xterm" is looked for as x/xterm and as 78/xterm.
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
  return {directory + "/" + name.substr(0, 1) + "/" + name, directory + "/" + hex + "/" + name};
}

}  // namespace

std::optional<bool> terminfoHasCursorAddressing(std::string_view entry) {
  // The header is six 16-bit values.
  if (entry.size() < 12) return std::nullopt;
  const int magic = shortAt(entry, 0);
  if (magic != kLegacyMagic && magic != kExtendedMagic) return std::nullopt;
  const int namesSize = shortAt(entry, 2);
  const int boolCount = shortAt(entry, 4);
  const int numberCount = shortAt(entry, 6);
  const int stringCount = shortAt(entry, 8);
  const int tableSize = shortAt(entry, 10);
  // A negative size would turn into a huge one in the unsigned sums below.
  if (namesSize < 0 || boolCount < 0 || numberCount < 0 || stringCount < 0 || tableSize < 0) {
    return std::nullopt;
  }
  // With 20 bytes of names, 37 booleans, 16 numbers and 20 strings in the legacy format, this is
  // 69, rounded to 70; the offsets then start at 102 and the string table at 142.
  std::size_t at = 12 + static_cast<std::size_t>(namesSize) + static_cast<std::size_t>(boolCount);
  at += at % 2;  // the numbers start on an even byte
  at += static_cast<std::size_t>(numberCount) * (magic == kExtendedMagic ? 4 : 2);
  const std::size_t table = at + static_cast<std::size_t>(stringCount) * 2;
  // The offsets lie before the table, so this one check also covers the reads below.
  if (table + static_cast<std::size_t>(tableSize) > entry.size()) return std::nullopt;
  // A list that ends before "cup" is still a valid entry, so the answer is no rather than unknown.
  if (stringCount <= kCursorAddress) return false;
  const int offset = shortAt(entry, at + kCursorAddress * 2);
  // -1 absent, -2 cancelled; present, it must be a string of the table.
  return offset >= 0 && offset < tableSize && entry[table + static_cast<std::size_t>(offset)] != 0;
}

std::vector<std::string> terminfoDirectories() {
  std::vector<std::string> directories;
  if (const char* own = std::getenv("TERMINFO"); own != nullptr && *own != 0) {
    directories.emplace_back(own);
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0) {
    directories.push_back(std::string(home) + "/.terminfo");
  }
  if (const char* list = std::getenv("TERMINFO_DIRS"); list != nullptr) {
    std::stringstream in(list);
    for (std::string directory; std::getline(in, directory, ':');) {
      // An empty element stands for the system's folder: "a::b" gives a, /usr/share/terminfo, b.
      directories.push_back(directory.empty() ? "/usr/share/terminfo" : directory);
    }
  }
  for (const char* usual : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    directories.emplace_back(usual);
  }
  return directories;
}

bool terminalAddressesCursor(std::string_view term, const std::vector<std::string>& directories) {
  if (term.empty()) return true;
  if (term == "dumb") return false;
  if (term.find('/') != std::string_view::npos) return true;  // not a name to look up
  const std::string name(term);
  for (const std::string& directory : directories) {
    for (const std::string& path : entryPaths(directory, name)) {
      if (const std::optional<std::string> entry = readEntry(path)) {
        // The first entry that parses decides, even with a no; a malformed one lets the search go
        // on.
        if (const std::optional<bool> has = terminfoHasCursorAddressing(*entry)) return *has;
      }
    }
  }
  return true;
}

}  // namespace torvek
