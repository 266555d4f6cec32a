// The line editor: what each key does to the typed text, the edit position and the insert
// flag, and which keys beep.
#include "screen/line_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/key.h"

namespace torvek {
namespace {

// A line before and after one key; "|" marks the edit position in the texts.
struct KeyCase {
  // The first '|' is taken as the edit position, so the typed text itself must not contain one.
  std::string before;
  bool insert;
  Key key;
  std::string after;
  bool beep;
};

// Removes the bar and keeps its index: "a|bc" gives the text "abc" and position 1. The string must
// hold a bar, since without one find returns npos, which is no position.
InputLine lineFrom(const std::string& marked, bool insert) {
  std::size_t bar = marked.find('|');
  InputLine line;
  line.text = marked.substr(0, bar) + marked.substr(bar + 1);
  line.position = bar;
  line.insert = insert;
  return line;
}

// The inverse of lineFrom. A position beyond the text makes substr throw std::out_of_range, so a
// key that leaves the position outside the line fails the test.
std::string marked(const InputLine& line) {
  return line.text.substr(0, line.position) + '|' + line.text.substr(line.position);
}

// googletest finds this by argument-dependent lookup to describe a failing case, so it must stay
// in the namespace of KeyCase.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << '"' << c.before << "\" key " << int(c.key.code) << '/' << int(c.key.scan)
      << (c.insert ? " insert" : "");
}

// The cast to uint8_t keeps a negative char from widening to a wrong code.
constexpr Key ch(char c) {
  return characterKey(static_cast<std::uint8_t>(c));
}
constexpr Key kBackspace = characterKey(keycode::kBackspace);
constexpr Key kTab = characterKey(keycode::kTab);
constexpr Key kEscape = characterKey(keycode::kEscape);
constexpr Key kCtrlU = characterKey(keycode::kCtrlU);
constexpr Key kLeft = extendedKey(scancode::kLeft);
constexpr Key kRight = extendedKey(scancode::kRight);
constexpr Key kHome = extendedKey(scancode::kHome);
constexpr Key kEnd = extendedKey(scancode::kEnd);
constexpr Key kDelete = extendedKey(scancode::kDelete);
constexpr Key kCtrlLeft = extendedKey(scancode::kCtrlLeft);
constexpr Key kCtrlRight = extendedKey(scancode::kCtrlRight);
constexpr Key kCtrlEnd = extendedKey(scancode::kCtrlEnd);

class EditorKeys : public ::testing::TestWithParam<KeyCase> {};

// The checks of outcome and insert are the same for every case, so Enter, Ctrl+C and the Insert
// key, which change them, need tests of their own.
TEST_P(EditorKeys, ChangeTheLine) {
  const KeyCase& c = GetParam();
  InputLine line = lineFrom(c.before, c.insert);
  EditResult result = applyKey(line, c.key);
  EXPECT_EQ(marked(line), c.after);
  EXPECT_EQ(result.beep, c.beep);
  EXPECT_EQ(result.outcome, EditOutcome::Continue);
  EXPECT_EQ(line.insert, c.insert);
}

// Without insert, X at "a|bc" replaces the b; with insert it pushes the b to the right. At the end
// of the text even overwriting appends. Codes 128 and 255 count as characters, while 1, 10 and 127
// change nothing and beep.
INSTANTIATE_TEST_SUITE_P(Typing, EditorKeys,
                         ::testing::Values(KeyCase{"|", false, ch('a'), "a|", false},
                                           KeyCase{"ab|", false, ch('c'), "abc|", false},
                                           KeyCase{"a|bc", false, ch('X'), "aX|c", false},
                                           KeyCase{"a|bc", true, ch('X'), "aX|bc", false},
                                           KeyCase{"|", false, ch(' '), " |", false},
                                           KeyCase{"|", false, ch('~'), "~|", false},
                                           KeyCase{"|", false, characterKey(128), "\x80|", false},
                                           KeyCase{"|", false, characterKey(255), "\xFF|", false},
                                           KeyCase{"ab|", false, characterKey(127), "ab|", true},
                                           KeyCase{"ab|", false, characterKey(1), "ab|", true},
                                           KeyCase{"ab|", false, characterKey(10), "ab|", true}));

// Backspace removes the character before the position, but at the start of the line it removes the
// one at the position: "|abc" becomes "|bc". With nothing to delete, Backspace and Delete stay
// silent. Ctrl+End cuts from the position on; Escape and Ctrl+U empty the whole line.
INSTANTIATE_TEST_SUITE_P(Deleting, EditorKeys,
                         ::testing::Values(KeyCase{"abc|", false, kBackspace, "ab|", false},
                                           KeyCase{"a|bc", false, kBackspace, "|bc", false},
                                           KeyCase{"|abc", false, kBackspace, "|bc", false},
                                           KeyCase{"|", false, kBackspace, "|", false},
                                           KeyCase{"a|bc", false, kDelete, "a|c", false},
                                           KeyCase{"abc|", false, kDelete, "abc|", false},
                                           KeyCase{"ab|cd", false, kCtrlEnd, "ab|", false},
                                           KeyCase{"ab|cd", false, kEscape, "|", false},
                                           KeyCase{"ab|cd", true, kCtrlU, "|", false}));

// Left at the start does nothing, but Right at the end appends a blank, so a movement key can
// lengthen the line.
INSTANTIATE_TEST_SUITE_P(Moving, EditorKeys,
                         ::testing::Values(KeyCase{"ab|", false, kLeft, "a|b", false},
                                           KeyCase{"|ab", false, kLeft, "|ab", false},
                                           KeyCase{"a|b", false, kRight, "ab|", false},
                                           KeyCase{"ab|", false, kRight, "ab |", false},
                                           KeyCase{"a|bc", false, kHome, "|abc", false},
                                           KeyCase{"a|bc", false, kEnd, "abc|", false}));

// Letters and digits form words; blanks, commas, dots and hyphens separate them. Ctrl+Left goes to
// the start of the current word or, when already there, of the previous one. With no further word
// in its direction, either key leaves the position alone, as in "  |ab", where it does not fall
// back to column 0.
INSTANTIATE_TEST_SUITE_P(
    Words, EditorKeys,
    ::testing::Values(KeyCase{"A0x, A0y|", false, kCtrlLeft, "A0x, |A0y", false},
                      KeyCase{"A0x, A|0y", false, kCtrlLeft, "A0x, |A0y", false},
                      KeyCase{"A0x, |A0y", false, kCtrlLeft, "|A0x, A0y", false},
                      KeyCase{"  |ab", false, kCtrlLeft, "  |ab", false},
                      KeyCase{"|A0x, A0y", false, kCtrlRight, "A0x, |A0y", false},
                      KeyCase{"A0|x, A0y", false, kCtrlRight, "A0x, |A0y", false},
                      KeyCase{"A0x, |A0y", false, kCtrlRight, "A0x, |A0y", false},
                      KeyCase{"|..a-b", false, kCtrlRight, "..|a-b", false}));

// Tab writes blanks up to the next multiple of 8, so position 3 goes to 8 and position 8 to 16.
// Without insert the blanks replace what they pass: from position 1 seven blanks cover b to h and
// leave "ij". At the 255-character limit the blanks that fit stay and the key beeps.
INSTANTIATE_TEST_SUITE_P(
    Tab, EditorKeys,
    ::testing::Values(KeyCase{"|", false, kTab, "        |", false},
                      KeyCase{"abc|", false, kTab, "abc     |", false},
                      KeyCase{"abcdefgh|", false, kTab, "abcdefgh        |", false},
                      KeyCase{"a|bcdefghij", false, kTab, "a       |ij", false},
                      KeyCase{"a|b", true, kTab, "a       |b", false}));

// Neither group changes the line: Up, Down, the page keys and Ctrl+Home beep, while function keys,
// alone or with Ctrl, are silent.
INSTANTIATE_TEST_SUITE_P(
    RefusedAndIgnored, EditorKeys,
    ::testing::Values(KeyCase{"a|b", false, extendedKey(scancode::kUp), "a|b", true},
                      KeyCase{"a|b", false, extendedKey(scancode::kDown), "a|b", true},
                      KeyCase{"a|b", false, extendedKey(scancode::kPageUp), "a|b", true},
                      KeyCase{"a|b", false, extendedKey(scancode::kPageDown), "a|b", true},
                      KeyCase{"a|b", false, extendedKey(scancode::kCtrlHome), "a|b", true},
                      KeyCase{"a|b", false, extendedKey(scancode::kF1), "a|b", false},
                      KeyCase{"a|b", false, extendedKey(scancode::kF1 + 9), "a|b", false},
                      KeyCase{"a|b", false, extendedKey(scancode::kF12), "a|b", false},
                      KeyCase{"a|b", false, extendedKey(scancode::kCtrlF1 + 4), "a|b", false},
                      KeyCase{"a|b", false, extendedKey(scancode::kCtrlF11), "a|b", false}));

// At 255 characters nothing may lengthen the line; overwriting still works.
INSTANTIATE_TEST_SUITE_P(
    FullLine, EditorKeys,
    ::testing::Values(
        KeyCase{std::string(255, 'x') + "|", false, ch('a'), std::string(255, 'x') + "|", true},
        KeyCase{"|" + std::string(255, 'x'), true, ch('a'), "|" + std::string(255, 'x'), true},
        KeyCase{"|" + std::string(255, 'x'), false, ch('a'), "a|" + std::string(254, 'x'), false},
        KeyCase{std::string(255, 'x') + "|", false, kRight, std::string(255, 'x') + "|", true},
        KeyCase{std::string(252, 'x') + "|", false, kTab, std::string(252, 'x') + "   |", true}));

// Kept out of the case tables because their shared test expects the insert flag to stay as it was.
TEST(EditorKeys, InsertKeyTogglesTheMode) {
  InputLine line;
  EXPECT_FALSE(line.insert);
  applyKey(line, extendedKey(scancode::kInsert));
  EXPECT_TRUE(line.insert);
  applyKey(line, extendedKey(scancode::kInsert));
  EXPECT_FALSE(line.insert);
}

// Both keys act on the same line in turn, so the last check shows that neither one cleared the
// text or moved the position.
TEST(EditorKeys, EnterAcceptsAndCtrlCBreaksWithoutTouchingTheLine) {
  InputLine line = lineFrom("1,|2", false);
  EXPECT_EQ(applyKey(line, characterKey(keycode::kEnter)).outcome, EditOutcome::Accept);
  EXPECT_EQ(applyKey(line, characterKey(keycode::kCtrlC)).outcome, EditOutcome::Break);
  EXPECT_EQ(marked(line), "1,|2");
}

// The line goes "123|", "|123", then "9|23" by overwriting. After Insert the hyphen is pushed in,
// "9-|23"; End and Backspace give "9-2|", Left "9-|2", and Delete "9-|".
TEST(EditorKeys, ASequenceOfEdits) {
  InputLine line;
  for (Key key : {ch('1'), ch('2'), ch('3'), kHome, ch('9'), extendedKey(scancode::kInsert),
                  ch('-'), kEnd, kBackspace, kLeft, kDelete}) {
    applyKey(line, key);
  }
  EXPECT_EQ(marked(line), "9-|");
}

}  // namespace
}  // namespace torvek
