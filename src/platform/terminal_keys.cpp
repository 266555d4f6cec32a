// Decoding of terminal key bytes: control bytes, CSI and SS3 sequences, UTF-8 text.
#include "platform/terminal_keys.h"

#include <optional>

#include "platform/cp437.h"

namespace torvek {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::size_t kLongestSequence = 32;  // a longer run of parameters is not a key
constexpr std::uint8_t kShiftTab = 15;        // the PC scan code of Shift+Tab

// One decoding step at the front of the input.
struct Step {
  enum Kind {
    kKey,       // a key, from `length` bytes
    kSwallow,   // `length` bytes that give no key
    kSkip,      // the first `length` bytes of an overlong sequence; the rest is dropped too
    kNeedMore,  // an unfinished sequence or character
  } kind;
  std::size_t length = 0;
  Key key{};
};

Step keyStep(std::size_t length, Key key) {
  return {Step::kKey, length, key};
}
Step swallow(std::size_t length) {
  return {Step::kSwallow, length, {}};
}
Step needMore() {
  return {Step::kNeedMore, 0, {}};
}

// An extended key and its Ctrl variant.
struct ScanPair {
  std::uint8_t plain;
  std::uint8_t ctrl;
};

constexpr ScanPair kUp{scancode::kUp, scancode::kCtrlUp};
constexpr ScanPair kDown{scancode::kDown, scancode::kCtrlDown};
constexpr ScanPair kRight{scancode::kRight, scancode::kCtrlRight};
constexpr ScanPair kLeft{scancode::kLeft, scancode::kCtrlLeft};
constexpr ScanPair kHome{scancode::kHome, scancode::kCtrlHome};
constexpr ScanPair kEnd{scancode::kEnd, scancode::kCtrlEnd};
constexpr ScanPair kPageUp{scancode::kPageUp, scancode::kCtrlPageUp};
constexpr ScanPair kPageDown{scancode::kPageDown, scancode::kCtrlPageDown};
constexpr ScanPair kInsert{scancode::kInsert, scancode::kCtrlInsert};
constexpr ScanPair kDelete{scancode::kDelete, scancode::kCtrlDelete};

constexpr ScanPair functionKey(int number) {
  if (number == 11) return {scancode::kF11, scancode::kCtrlF11};
  if (number == 12) return {scancode::kF12, scancode::kCtrlF12};
  return {static_cast<std::uint8_t>(scancode::kF1 + number - 1),
          static_cast<std::uint8_t>(scancode::kCtrlF1 + number - 1)};
}

// The xterm modifier parameter is 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta); 0 or 1 mean none.
Key withModifier(ScanPair pair, int modifier) {
  const bool ctrl = modifier >= 2 && ((modifier - 1) & 4) != 0;
  return extendedKey(ctrl ? pair.ctrl : pair.plain);
}

// The keys named by the final byte of a CSI or SS3 sequence (arrows, Home, End, F1-F4).
std::optional<ScanPair> letterKey(char final) {
  struct Entry {
    char final;
    ScanPair pair;
  };
  static constexpr Entry kLetters[] = {
      {'A', kUp},
      {'B', kDown},
      {'C', kRight},
      {'D', kLeft},
      {'H', kHome},
      {'F', kEnd},
      {'P', functionKey(1)},
      {'Q', functionKey(2)},
      {'R', functionKey(3)},
      {'S', functionKey(4)},
  };
  for (const Entry& entry : kLetters) {
    if (entry.final == final) return entry.pair;
  }
  return std::nullopt;
}

// The keys of the "ESC [ n ~" form, by n (Home and End have two codes each).
std::optional<ScanPair> tildeKey(int number) {
  struct Entry {
    int number;
    ScanPair pair;
  };
  static constexpr Entry kNumbers[] = {
      {1, kHome},
      {7, kHome},
      {4, kEnd},
      {8, kEnd},
      {2, kInsert},
      {3, kDelete},
      {5, kPageUp},
      {6, kPageDown},
      {11, functionKey(1)},
      {12, functionKey(2)},
      {13, functionKey(3)},
      {14, functionKey(4)},
      {15, functionKey(5)},
      {17, functionKey(6)},
      {18, functionKey(7)},
      {19, functionKey(8)},
      {20, functionKey(9)},
      {21, functionKey(10)},
      {23, functionKey(11)},
      {24, functionKey(12)},
  };
  for (const Entry& entry : kNumbers) {
    if (entry.number == number) return entry.pair;
  }
  return std::nullopt;
}

// Numeric parameters separated by ';' (an empty one is 0); nullopt for private forms such as
// "?1;2", which are terminal replies rather than keys.
std::optional<std::vector<int>> parseParameters(std::string_view text) {
  std::vector<int> numbers{0};
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      if (numbers.back() > 9999) return std::nullopt;
      numbers.back() = numbers.back() * 10 + (ch - '0');
    } else if (ch == ';') {
      numbers.push_back(0);
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

std::optional<Key> csiKey(std::string_view parameters, char final) {
  const auto numbers = parseParameters(parameters);
  if (!numbers) return std::nullopt;
  const int modifier = numbers->size() >= 2 ? (*numbers)[1] : 0;
  if (final == '~') {
    if (const auto pair = tildeKey((*numbers)[0])) return withModifier(*pair, modifier);
    return std::nullopt;
  }
  if (final == 'Z' && parameters.empty()) return extendedKey(kShiftTab);
  if (const auto pair = letterKey(final)) return withModifier(*pair, modifier);
  return std::nullopt;
}

std::optional<Key> ss3Key(std::string_view parameters, char final) {
  const auto numbers = parseParameters(parameters);
  if (!numbers) return std::nullopt;
  // "ESC O 5 P" carries the modifier alone, "ESC O 1 ; 5 P" behind a 1.
  const int modifier = numbers->size() >= 2 ? (*numbers)[1] : (*numbers)[0];
  if (const auto pair = letterKey(final)) return withModifier(*pair, modifier);
  switch (final) {
    case 'a':
      return extendedKey(scancode::kCtrlUp);  // rxvt's Ctrl+arrows
    case 'b':
      return extendedKey(scancode::kCtrlDown);
    case 'c':
      return extendedKey(scancode::kCtrlRight);
    case 'd':
      return extendedKey(scancode::kCtrlLeft);
    case 'M':
      return characterKey(keycode::kEnter);  // the keypad in application mode
    case 'X':
      return characterKey('=');
    default:
      break;
  }
  if (final >= 'j' && final <= 'y')
    return characterKey(static_cast<std::uint8_t>("*+,-./0123456789"[final - 'j']));
  return std::nullopt;
}

bool isParameterByte(char ch) {
  return ch >= 0x30 && ch <= 0x3F;
}
bool isIntermediateByte(char ch) {
  return ch >= 0x20 && ch <= 0x2F;
}
bool isFinalByte(char ch) {
  return ch >= 0x40 && ch <= 0x7E;
}

// ESC [ or ESC O, then parameter and intermediate bytes, then a final byte.
Step sequenceStep(std::string_view text, bool final) {
  const bool csi = text[1] == '[';
  std::size_t i = 2;
  if (csi && text.size() > 2 && text[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
    if (text.size() < 4) return final ? swallow(text.size()) : needMore();
    if (text[3] >= 'A' && text[3] <= 'E')
      return keyStep(4, extendedKey(functionKey(text[3] - 'A' + 1).plain));
    return swallow(4);
  }
  while (i < text.size() && isParameterByte(text[i])) ++i;
  const std::size_t parametersEnd = i;
  while (i < text.size() && isIntermediateByte(text[i])) ++i;
  if (i >= kLongestSequence) return {Step::kSkip, i, {}};
  if (i == text.size()) {
    if (!final) return needMore();
    if (i == 2) return keyStep(1, characterKey(keycode::kEscape));  // Esc, then '[' or 'O' typed
    return swallow(i);
  }
  if (!isFinalByte(text[i])) return swallow(i);  // broken off: the next byte starts afresh
  const std::string_view parameters = text.substr(2, parametersEnd - 2);
  const bool plain = parametersEnd == i;  // no intermediate bytes
  const auto key = !plain ? std::nullopt
                   : csi  ? csiKey(parameters, text[i])
                          : ss3Key(parameters, text[i]);
  return key ? keyStep(i + 1, *key) : swallow(i + 1);
}

Step escapeStep(std::string_view text, bool final) {
  if (text.size() == 1) return final ? keyStep(1, characterKey(keycode::kEscape)) : needMore();
  if (text[1] == '[' || text[1] == 'O') return sequenceStep(text, final);
  return keyStep(1, characterKey(keycode::kEscape));
}

// The number of bytes a UTF-8 lead byte announces, 0 when it cannot lead.
std::size_t utf8Length(std::uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

Step utf8Step(std::string_view text, bool final) {
  const std::size_t length = utf8Length(static_cast<std::uint8_t>(text[0]));
  if (length == 0) return swallow(1);
  if (text.size() < length) {
    for (std::size_t i = 1; i < text.size(); ++i) {
      if ((static_cast<std::uint8_t>(text[i]) & 0xC0) != 0x80) return swallow(1);
    }
    return final ? swallow(text.size()) : needMore();
  }
  char32_t character = 0;
  const std::size_t taken = decodeUtf8(text, character);
  if (taken != length) return swallow(1);
  // Characters of the code page below 128 other than ASCII are the glyphs of control codes;
  // typed, they would act as control keys, so only the upper half is taken.
  const auto code = unicodeToCp437(character);
  if (code && *code >= 128) return keyStep(length, characterKey(*code));
  return swallow(length);
}

Step frontStep(std::string_view text, bool final) {
  const auto byte = static_cast<std::uint8_t>(text[0]);
  if (text[0] == kEsc) return escapeStep(text, final);
  if (byte >= 0x80) return utf8Step(text, final);
  switch (byte) {
    case 0:
      return swallow(1);
    case 127:
    case 8:
      return keyStep(1, characterKey(keycode::kBackspace));
    case '\r':
    case '\n':
      return keyStep(1, characterKey(keycode::kEnter));
    default:
      return keyStep(1, characterKey(byte));
  }
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::vector<Key>& keys) {
  unread_ += bytes;
  decode(false, keys);
}

void KeyDecoder::flush(std::vector<Key>& keys) {
  decode(true, keys);
}

void KeyDecoder::decode(bool final, std::vector<Key>& keys) {
  std::size_t position = 0;
  while (position < unread_.size()) {
    if (skipping_) {
      // The rest of an overlong sequence, up to and with its final byte.
      const char ch = unread_[position];
      if (isParameterByte(ch) || isIntermediateByte(ch)) {
        ++position;
        continue;
      }
      skipping_ = false;
      if (isFinalByte(ch)) ++position;
      continue;
    }
    const Step step = frontStep(std::string_view(unread_).substr(position), final);
    if (step.kind == Step::kNeedMore) break;
    if (step.kind == Step::kKey) keys.push_back(step.key);
    if (step.kind == Step::kSkip) skipping_ = true;
    position += step.length;
  }
  unread_.erase(0, position);
  if (final) skipping_ = false;
}

}  // namespace torvek
