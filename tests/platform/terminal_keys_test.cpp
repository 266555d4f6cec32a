// The terminal key decoder: a table of byte sequences and the PC keys they give, fed whole,
// split over reads, and ended by the Esc time-out.
#include "platform/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvek {
namespace {

constexpr Key C(std::uint8_t code) {
  return characterKey(code);
}
constexpr Key X(std::uint8_t scan) {
  return extendedKey(scan);
}
constexpr Key kEsc = characterKey(keycode::kEscape);
constexpr Key kEnter = characterKey(keycode::kEnter);
constexpr Key kBackspace = characterKey(keycode::kBackspace);

std::string printable(const std::vector<std::string>& chunks) {
  std::string text;
  for (const std::string& chunk : chunks) {
    if (!text.empty()) text += " | ";
    for (unsigned char ch : chunk) {
      if (ch == 0x1b) {
        text += "ESC ";
      } else if (ch < 0x20 || ch >= 0x7f) {
        text += "\\x" + std::to_string(ch) + " ";
      } else {
        text += static_cast<char>(ch);
      }
    }
  }
  return text;
}

std::string printable(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& key : keys) {
    text += key.extended() ? "[0," + std::to_string(key.scan) + "]"
                           : "[" + std::to_string(key.code) + "]";
  }
  return text;
}

struct Case {
  std::vector<std::string> chunks;  // one read each
  bool flush;                       // the time-out passes after the last read
  std::vector<Key> keys;
};

const Case kCases[] = {
    // Plain bytes.
    {{"a"}, false, {C('a')}},
    {{"Q7 ,"}, false, {C('Q'), C('7'), C(' '), C(',')}},
    {{"\x7f"}, false, {kBackspace}},
    {{"\x08"}, false, {kBackspace}},
    {{"\r"}, false, {kEnter}},
    {{"\n"}, false, {kEnter}},
    {{"\t"}, false, {C(keycode::kTab)}},
    {{"\x03"}, false, {C(keycode::kCtrlC)}},
    {{"\x15"}, false, {C(keycode::kCtrlU)}},
    {{std::string("\0a", 2)}, false, {C('a')}},
    // Arrows, in normal and application cursor mode.
    {{"\x1b[A"}, false, {X(scancode::kUp)}},
    {{"\x1b[B"}, false, {X(scancode::kDown)}},
    {{"\x1b[C"}, false, {X(scancode::kRight)}},
    {{"\x1b[D"}, false, {X(scancode::kLeft)}},
    {{"\x1bOA"}, false, {X(scancode::kUp)}},
    {{"\x1bOD"}, false, {X(scancode::kLeft)}},
    // Home and End in all their forms.
    {{"\x1b[H"}, false, {X(scancode::kHome)}},
    {{"\x1bOH"}, false, {X(scancode::kHome)}},
    {{"\x1b[1~"}, false, {X(scancode::kHome)}},
    {{"\x1b[7~"}, false, {X(scancode::kHome)}},
    {{"\x1b[F"}, false, {X(scancode::kEnd)}},
    {{"\x1bOF"}, false, {X(scancode::kEnd)}},
    {{"\x1b[4~"}, false, {X(scancode::kEnd)}},
    {{"\x1b[8~"}, false, {X(scancode::kEnd)}},
    // The editing block.
    {{"\x1b[2~"}, false, {X(scancode::kInsert)}},
    {{"\x1b[3~"}, false, {X(scancode::kDelete)}},
    {{"\x1b[5~"}, false, {X(scancode::kPageUp)}},
    {{"\x1b[6~"}, false, {X(scancode::kPageDown)}},
    // Function keys.
    {{"\x1bOP"}, false, {X(scancode::kF1)}},
    {{"\x1bOS"}, false, {X(scancode::kF1 + 3)}},
    {{"\x1b[11~"}, false, {X(scancode::kF1)}},
    {{"\x1b[14~"}, false, {X(scancode::kF1 + 3)}},
    {{"\x1b[[A"}, false, {X(scancode::kF1)}},
    {{"\x1b[[E"}, false, {X(scancode::kF1 + 4)}},
    {{"\x1b[15~"}, false, {X(scancode::kF1 + 4)}},
    {{"\x1b[17~"}, false, {X(scancode::kF1 + 5)}},
    {{"\x1b[21~"}, false, {X(scancode::kF1 + 9)}},
    {{"\x1b[23~"}, false, {X(scancode::kF11)}},
    {{"\x1b[24~"}, false, {X(scancode::kF12)}},
    // Ctrl variants; Shift and Alt give the plain key.
    {{"\x1b[1;5D"}, false, {X(scancode::kCtrlLeft)}},
    {{"\x1b[1;5C"}, false, {X(scancode::kCtrlRight)}},
    {{"\x1b[1;5F"}, false, {X(scancode::kCtrlEnd)}},
    {{"\x1b[1;5H"}, false, {X(scancode::kCtrlHome)}},
    {{"\x1b[1;5A"}, false, {X(scancode::kCtrlUp)}},
    {{"\x1b[4;5~"}, false, {X(scancode::kCtrlEnd)}},
    {{"\x1b[3;5~"}, false, {X(scancode::kCtrlDelete)}},
    {{"\x1b[5;5~"}, false, {X(scancode::kCtrlPageUp)}},
    {{"\x1b[6;5~"}, false, {X(scancode::kCtrlPageDown)}},
    {{"\x1b[1;5P"}, false, {X(scancode::kCtrlF1)}},
    {{"\x1bO5P"}, false, {X(scancode::kCtrlF1)}},
    {{"\x1b[15;5~"}, false, {X(scancode::kCtrlF1 + 4)}},
    {{"\x1b[24;5~"}, false, {X(scancode::kCtrlF12)}},
    {{"\x1bOd"}, false, {X(scancode::kCtrlLeft)}},
    {{"\x1b[1;6D"}, false, {X(scancode::kCtrlLeft)}},
    {{"\x1b[1;2A"}, false, {X(scancode::kUp)}},
    {{"\x1b[1;3C"}, false, {X(scancode::kRight)}},
    {{"\x1b[5;2~"}, false, {X(scancode::kPageUp)}},
    // UTF-8 text: the characters of code page 437 are kept, others dropped.
    {{"\xc3\xa9"}, false, {C(130)}},      // e acute
    {{"\xc3\xbc"}, false, {C(129)}},      // u diaeresis
    {{"\xc2\xa3"}, false, {C(156)}},      // pound sign
    {{"\xc2\xb1"}, false, {C(241)}},      // plus-minus
    {{"\xe2\x96\x88"}, false, {C(219)}},  // full block
    {{"\xe2\x82\xac"}, false, {}},        // euro sign: not in the code page
    {{"\xe2\x98\xba"}, false, {}},        // smiling face: the glyph of control code 1
    {{"a\xf0\x9f\x98\x80z"}, false, {C('a'), C('z')}},
    {{"\xff\xc3("}, false, {C('(')}},  // malformed bytes
    // Unknown sequences are swallowed whole.
    {{"\x1b[99~"}, false, {}},
    {{"\x1b[99~x"}, false, {C('x')}},
    {{"\x1b[?1;2c"}, false, {}},
    {{"\x1b[200~"}, false, {}},
    {{"\x1b[1;5X"}, false, {}},
    {{"\x1b[1 q"}, false, {}},
    {{"\x1bOz"}, false, {}},
    // ESC followed by something that does not start a sequence is the Esc key.
    {{"\x1bx"}, false, {kEsc, C('x')}},
    {{"\x1b\x1b[A"}, false, {kEsc, X(scancode::kUp)}},
    {{"\x1b\r"}, false, {kEsc, kEnter}},
    // Several keys in one read, as a multiplexer hands them over.
    {{"ab\x1b[A\x1b[1;5Dc\r"},
     false,
     {C('a'), C('b'), X(scancode::kUp), X(scancode::kCtrlLeft), C('c'), kEnter}},
    {{"\x1bOP\x1b[24~\x7f\x1b[3~"},
     false,
     {X(scancode::kF1), X(scancode::kF12), kBackspace, X(scancode::kDelete)}},
    // One key split over two reads.
    {{"\x1b", "[A"}, false, {X(scancode::kUp)}},
    {{"\x1b[", "1;5D"}, false, {X(scancode::kCtrlLeft)}},
    {{"\x1b[1;", "5D"}, false, {X(scancode::kCtrlLeft)}},
    {{"\x1bO", "P"}, false, {X(scancode::kF1)}},
    {{"\x1b[[", "B"}, false, {X(scancode::kF1 + 1)}},
    {{"x\xc3", "\xa9y"}, false, {C('x'), C(130), C('y')}},
    {{"\xe2", "\x96", "\x88"}, false, {C(219)}},
    // The time-out ends what is held.
    {{"\x1b"}, true, {kEsc}},
    {{"a\x1b"}, true, {C('a'), kEsc}},
    {{"\x1b", "\x1b"}, true, {kEsc, kEsc}},
    {{"\x1b["}, true, {kEsc, C('[')}},
    {{"\x1bO"}, true, {kEsc, C('O')}},
    {{"\x1b[1;5"}, true, {}},
    {{"\x1b[["}, true, {}},
    {{"\xc3"}, true, {}},
};

TEST(KeyDecoderTest, DecodesTheTableOfSequences) {
  for (const Case& c : kCases) {
    KeyDecoder decoder;
    std::vector<Key> keys;
    for (const std::string& chunk : c.chunks) decoder.feed(chunk, keys);
    if (c.flush) decoder.flush(keys);
    EXPECT_EQ(printable(keys), printable(c.keys)) << "input: " << printable(c.chunks);
    EXPECT_FALSE(decoder.pending()) << "input: " << printable(c.chunks);
  }
}

TEST(KeyDecoderTest, HoldsAnUnfinishedSequenceUntilItEnds) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.feed("z\x1b[1", keys);
  EXPECT_EQ(keys, std::vector<Key>{C('z')});
  EXPECT_TRUE(decoder.pending());
  decoder.feed(";5", keys);
  EXPECT_TRUE(decoder.pending());
  decoder.feed("C", keys);
  EXPECT_EQ(keys, (std::vector<Key>{C('z'), X(scancode::kCtrlRight)}));
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoderTest, HoldsALoneEscapeUntilTheTimeOut) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.feed("\x1b", keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.pending());
  decoder.flush(keys);
  EXPECT_EQ(keys, std::vector<Key>{kEsc});
  decoder.feed("[A", keys);  // after the time-out these are typed characters
  EXPECT_EQ(keys, (std::vector<Key>{kEsc, C('['), C('A')}));
}

TEST(KeyDecoderTest, SwallowsAnOverlongSequenceAndRecovers) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.feed("\x1b[" + std::string(100, '1'), keys);
  decoder.feed("~q", keys);
  EXPECT_EQ(keys, std::vector<Key>{C('q')});
}

TEST(KeyDecoderTest, ResetDropsWhatIsHeld) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.feed("\x1b[1;", keys);
  decoder.reset();
  EXPECT_FALSE(decoder.pending());
  decoder.feed("5D", keys);
  EXPECT_EQ(keys, (std::vector<Key>{C('5'), C('D')}));
}

}  // namespace
}  // namespace torvek
