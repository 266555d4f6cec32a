// Reading the embedded PSF fonts into code page 437 glyph tables.
#include "screen/font.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/cp437.h"

namespace torvek {

extern const std::uint8_t fontVga14[];
extern const std::size_t fontVga14Size;
extern const std::uint8_t fontVga16[];
extern const std::size_t fontVga16Size;

namespace {

constexpr std::size_t kNoGlyph = static_cast<std::size_t>(-1);

struct PsfFont {
  int height = 0;
  std::size_t glyphCount = 0;
  std::size_t glyphBytes = 0;
  std::size_t glyphOffset = 0;
  // The first glyph whose list names the character of each code, and U+FFFD's, or kNoGlyph.
  std::array<std::size_t, 256> glyphOfCode{};
  std::size_t replacementGlyph = kNoGlyph;
};

// Every code by its character, sorted, so that one search finds all the codes a character of
// the font's table stands for (U+0020 is both code 0 and the blank). Made once, with no map:
// the fonts are read at the start of every run.
const std::array<std::pair<char32_t, std::uint8_t>, 256>& codesByCharacter() {
  static const auto sorted = [] {
    std::array<std::pair<char32_t, std::uint8_t>, 256> entries{};
    for (int code = 0; code < 256; ++code) {
      entries[code] = {cp437ToUnicode(static_cast<std::uint8_t>(code)),
                       static_cast<std::uint8_t>(code)};
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }();
  return sorted;
}

// The glyph joins every code of the character that has none yet: the first glyph to name a
// character is the one it keeps.
void nameGlyph(PsfFont& font, char32_t character, std::size_t glyph) {
  if (character == U'\uFFFD' && font.replacementGlyph == kNoGlyph) font.replacementGlyph = glyph;
  const auto& codes = codesByCharacter();
  const auto [first, last] =
      std::equal_range(codes.begin(), codes.end(), std::pair<char32_t, std::uint8_t>{character, 0},
                       [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto it = first; it != last; ++it) {
    std::size_t& assigned = font.glyphOfCode[it->second];
    if (assigned == kNoGlyph) assigned = glyph;
  }
}

std::uint32_t le32(std::span<const std::uint8_t> d, std::size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) |
         (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

PsfFont parsePsf(std::span<const std::uint8_t> d) {
  PsfFont font;
  font.glyphOfCode.fill(kNoGlyph);
  std::size_t tableAt = 0;
  bool psf2 = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    const std::uint8_t mode = d[2];
    font.height = d[3];
    font.glyphCount = (mode & 0x01) ? 512 : 256;
    font.glyphBytes = font.height;
    font.glyphOffset = 4;
    if (!(mode & 0x02)) throw std::runtime_error("font has no Unicode table");
  } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
    psf2 = true;
    font.glyphOffset = le32(d, 8);
    if (!(le32(d, 12) & 0x01)) throw std::runtime_error("font has no Unicode table");
    font.glyphCount = le32(d, 16);
    font.glyphBytes = le32(d, 20);
    font.height = static_cast<int>(le32(d, 24));
    if (le32(d, 28) != 8) throw std::runtime_error("font is not 8 pixels wide");
  } else {
    throw std::runtime_error("not a PSF font");
  }
  if (font.height < 1 || font.height > 16 ||
      font.glyphBytes != static_cast<std::size_t>(font.height)) {
    throw std::runtime_error("unsupported glyph size");
  }
  tableAt = font.glyphOffset + font.glyphCount * font.glyphBytes;
  if (tableAt > d.size()) throw std::runtime_error("font is truncated");

  // The table lists, glyph by glyph, the characters it shows; sequences of combining
  // characters (after a separator) are skipped, a terminator ends each glyph's list.
  std::size_t glyph = 0;
  bool inSequence = false;
  std::size_t at = tableAt;
  while (glyph < font.glyphCount && at < d.size()) {
    char32_t value = 0;
    if (psf2) {
      const std::uint8_t byte = d[at];
      if (byte == 0xFF) {
        ++glyph, inSequence = false, ++at;
        continue;
      }
      if (byte == 0xFE) {
        inSequence = true, ++at;
        continue;
      }
      const std::size_t used = decodeUtf8(
          std::string_view(reinterpret_cast<const char*>(d.data() + at), d.size() - at), value);
      at += used;
    } else {
      if (at + 1 >= d.size()) break;
      value = d[at] | (d[at + 1] << 8);
      at += 2;
      if (value == 0xFFFF) {
        ++glyph, inSequence = false;
        continue;
      }
      if (value == 0xFFFE) {
        inSequence = true;
        continue;
      }
    }
    if (!inSequence) nameGlyph(font, value, glyph);
  }
  return font;
}

// A hollow box: what a character with no glyph of its own looks like.
std::array<std::uint8_t, 16> boxGlyph(int height) {
  std::array<std::uint8_t, 16> rows{};
  if (height < 4) {
    rows.fill(0x7E);
    return rows;
  }
  for (int y = 1; y < height - 1; ++y) rows[y] = (y == 1 || y == height - 2) ? 0x7E : 0x42;
  return rows;
}

}  // namespace

CellFont loadCellFont(std::span<const std::uint8_t> psf) {
  const PsfFont font = parsePsf(psf);
  CellFont cells;
  cells.height = font.height;
  const auto glyphRows = [&](std::size_t index) {
    std::array<std::uint8_t, 16> rows{};
    const std::size_t at = font.glyphOffset + index * font.glyphBytes;
    for (int y = 0; y < font.height; ++y) rows[y] = psf[at + y];
    return rows;
  };
  std::array<std::uint8_t, 16> replacement = boxGlyph(font.height);
  if (font.replacementGlyph != kNoGlyph) replacement = glyphRows(font.replacementGlyph);
  for (int code = 0; code < 256; ++code) {
    if (font.glyphOfCode[code] != kNoGlyph) {
      cells.glyphs[code] = glyphRows(font.glyphOfCode[code]);
    } else {
      cells.glyphs[code] = replacement;
      cells.replaced[code] = true;
    }
  }
  return cells;
}

const CellFont& cellFont(int height) {
  // Each read when first asked for: a run in one screen mode reads one font.
  if (height == 14) {
    static const CellFont font14 = loadCellFont({fontVga14, fontVga14Size});
    return font14;
  }
  static const CellFont font16 = loadCellFont({fontVga16, fontVga16Size});
  return font16;
}

}  // namespace torvek
