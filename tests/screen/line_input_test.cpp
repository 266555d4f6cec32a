// The prompted input on the screen: the entry's echo as it is edited, long entries that wrap
// and scroll, the refusal layouts with "Redo from start", the transcript and Ctrl+C.
#include "screen/line_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key.h"
#include "screen/console.h"
#include "support/test_support.h"

namespace torvek {
namespace {

using testing::trimmed;

using testing::rowText;

// Keeps the last frame shown (the screen at the last key wait) and where the transcript stood
// whenever the type-ahead was dropped.
class WatchingSurface : public testing::ScriptedSurface {
 public:
  void present(const Frame& frame) override {
    ScriptedSurface::present(frame);
    lastFrame = frame;
  }
  void discardTypeAhead() override { discardedAt.push_back(transcript.size()); }

  Frame lastFrame;
  std::vector<std::size_t> discardedAt;
};

constexpr FieldKind kOneNumber[] = {FieldKind::Number};
constexpr FieldKind kTwoNumbers[] = {FieldKind::Number, FieldKind::Number};
constexpr FieldKind kOneText[] = {FieldKind::Text};

constexpr Key kLeft = extendedKey(scancode::kLeft);
constexpr Key kRight = extendedKey(scancode::kRight);
constexpr Key kHome = extendedKey(scancode::kHome);
constexpr Key kEnter = characterKey(keycode::kEnter);
constexpr Key kBackspace = characterKey(keycode::kBackspace);

struct PromptFixture : ::testing::Test {
  WatchingSurface surface;
  Console console{surface};

  std::string row(int r) { return trimmed(rowText(console.screen.frame(), r)); }
  std::vector<std::string> rows(int count) {
    std::vector<std::string> texts;
    for (int r = 1; r <= count; ++r) texts.push_back(row(r));
    return texts;
  }
  void press(std::initializer_list<Key> keys) {
    for (Key key : keys) surface.press(key);
  }
};

// A refused line, then an accepted one: what the screen holds afterwards.
struct RefusalCase {
  const char* name;
  std::string prompt;
  bool stayOnLine;
  std::span<const FieldKind> kinds;
  std::string typed;  // both lines, each ended by '\n'
  std::vector<std::string> screen;
  int cursorRow, cursorColumn;
  std::vector<float> values;  // of the accepted line
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusalLayouts : public PromptFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalLayouts, ShowTheMessagesAndAskAgain) {
  const RefusalCase& c = GetParam();
  surface.type(c.typed);
  std::vector<FieldValue> values = promptedInput(console, c.prompt, c.stayOnLine, c.kinds);
  ASSERT_EQ(values.size(), c.values.size());
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i].number, c.values[i]);
  EXPECT_EQ(rows(static_cast<int>(c.screen.size()) + 1), [&] {
    std::vector<std::string> expected = c.screen;
    expected.push_back("");
    return expected;
  }());
  EXPECT_EQ(console.state.cursorRow, c.cursorRow);
  EXPECT_EQ(console.state.cursorColumn, c.cursorColumn);
}

const std::string kPivotPrompt = "Enter first fixed pivot coordinates .... A0x,A0y ";
const std::string kContinuePrompt = " Press ENTER to continue ...";

INSTANTIATE_TEST_SUITE_P(
    Both, RefusalLayouts,
    ::testing::Values(
        RefusalCase{"LettersForTwoNumbers",
                    kPivotPrompt,
                    false,
                    kTwoNumbers,
                    "abc\n1,2\n",
                    {kPivotPrompt + "? abc", "", "Redo from start", kPivotPrompt + "? 1,2"},
                    5,
                    1,
                    {1, 2}},
        RefusalCase{"EnterAloneForTwoNumbers",
                    kPivotPrompt,
                    false,
                    kTwoNumbers,
                    "\n1,2\n",
                    {kPivotPrompt + "?", "", "Redo from start", kPivotPrompt + "? 1,2"},
                    5,
                    1,
                    {1, 2}},
        RefusalCase{"StayOnLine",
                    kContinuePrompt,
                    true,
                    kOneNumber,
                    "x\n\n",
                    {kContinuePrompt + "? x", "Redo from start", kContinuePrompt + "?"},
                    3,
                    static_cast<int>(kContinuePrompt.size()) + 3,
                    {0}},
        RefusalCase{"Overflow",
                    "Angle ",
                    false,
                    kOneNumber,
                    "1E39\n5\n",
                    {"Angle ? 1E39", "", "Overflow", "Redo from start", "Angle ? 5"},
                    6,
                    1,
                    {5}},
        RefusalCase{"OverflowStayOnLine",
                    "",
                    true,
                    kOneNumber,
                    "1E39\n5\n",
                    {"? 1E39", "Overflow", "Redo from start", "? 5"},
                    4,
                    4,
                    {5}},
        RefusalCase{"TypeMismatch",
                    "Angle ",
                    false,
                    kOneNumber,
                    "1.5%\n5\n",
                    {"Angle ? 1.5%", "", "Type mismatch", "Redo from start", "Angle ? 5"},
                    6,
                    1,
                    {5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PromptFixture, TheTranscriptOfARefusedLineAndTheRepeatedPrompt) {
  surface.type("abc\n1,2\n");
  promptedInput(console, "A0 ", false, kTwoNumbers);
  EXPECT_EQ(surface.transcript, "A0 ? abc\n\nRedo from start\nA0 ? 1,2\n");
}

TEST_F(PromptFixture, TheTranscriptHoldsTheFinalTextOnly) {
  surface.type("1x");
  press({kBackspace, kLeft, kLeft});
  surface.type("-");
  press({extendedKey(scancode::kInsert)});
  surface.type("2\n");
  std::vector<FieldValue> values = promptedInput(console, "A0 ", false, kOneNumber);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].number, -2);
  EXPECT_EQ(surface.transcript, "A0 ? -2\n");
  EXPECT_EQ(row(1), "A0 ? -2");
}

TEST_F(PromptFixture, TextFieldsKeepTheirCase) {
  surface.type("  Crank Rocker  \n");
  std::vector<FieldValue> values = promptedInput(console, "Title ", false, kOneText);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].text, "Crank Rocker");
}

TEST_F(PromptFixture, EditsAreShownWithBlanksOverLostCharacters) {
  surface.type("abcdef");
  press({kLeft, kLeft, kLeft, kBackspace, kBackspace, kEnter});
  promptedInput(console, "", true, kOneText);
  EXPECT_EQ(row(1), "? adef");
  // stayOnLine keeps the cursor where it was at ENTER: on the "d", not behind the text.
  EXPECT_EQ(console.state.cursorRow, 1);
  EXPECT_EQ(console.state.cursorColumn, 4);
}

TEST_F(PromptFixture, RightArrowAtTheEndAppendsABlank) {
  surface.type("a");
  press({kRight, kRight});
  surface.type("b\n");
  std::vector<FieldValue> values = promptedInput(console, "", false, kOneText);
  EXPECT_EQ(row(1), "? a  b");
  EXPECT_EQ(values[0].text, "a  b");
}

TEST_F(PromptFixture, RefusedAndIgnoredKeys) {
  press({extendedKey(scancode::kUp), extendedKey(scancode::kF1), characterKey(1),
         extendedKey(scancode::kPageDown)});
  surface.type("7\n");
  std::vector<FieldValue> values = promptedInput(console, "", false, kOneNumber);
  EXPECT_EQ(surface.beeps, 3);
  EXPECT_EQ(values[0].number, 7);
}

// A prompt of 70 characters and its marker leave 8 columns of the first row for the entry.
const std::string kLongPrompt = std::string(69, 'p') + " ";

TEST_F(PromptFixture, ALongEntryContinuesOnTheNextScreenLine) {
  surface.type(std::string(20, 'x'));
  press({kHome});
  surface.type("AB\n");
  std::vector<FieldValue> values = promptedInput(console, kLongPrompt, false, kOneText);
  EXPECT_EQ(rows(3), (std::vector<std::string>{kLongPrompt + "? AB" + std::string(6, 'x'),
                                               std::string(12, 'x'), ""}));
  EXPECT_EQ(values[0].text, "AB" + std::string(18, 'x'));
  // The line was ended behind the entry's second row, although the cursor stood on the first.
  EXPECT_EQ(console.state.cursorRow, 3);
  EXPECT_EQ(console.state.cursorColumn, 1);
}

TEST_F(PromptFixture, ShorteningALongEntryClearsItsContinuation) {
  surface.type(std::string(10, 'x'));
  press({kBackspace, kBackspace, kBackspace, kEnter});
  promptedInput(console, kLongPrompt, false, kOneText);
  EXPECT_EQ(row(1), kLongPrompt + "? " + std::string(7, 'x'));
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(console.state.cursorRow, 2);
}

TEST_F(PromptFixture, AnEntryThatFillsTheLineEndsWithOneLineEnd) {
  surface.type(std::string(8, 'x') + "\n");
  promptedInput(console, kLongPrompt, false, kOneText);
  EXPECT_EQ(row(1), kLongPrompt + "? " + std::string(8, 'x'));
  EXPECT_EQ(console.state.cursorRow, 2);
  EXPECT_EQ(console.state.cursorColumn, 1);
}

TEST_F(PromptFixture, AnEntryWrappingOnTheLastViewRowScrollsAndIsStillEditedInPlace) {
  moveCursor(console, 1, 1);
  writeText(console, "top");
  moveCursor(console, 25, 1);
  writeText(console, "bottom");
  moveCursor(console, 24, 1);
  surface.type(std::string(20, 'x'));
  press({kHome});
  surface.type("A");
  // At the key wait after "A" the entry has scrolled up by one row and "A" stands on it.
  surface.press(kEnter);
  promptedInput(console, kLongPrompt, false, kOneText);
  // The line end behind the entry scrolled once more.
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(22), kLongPrompt + "? A" + std::string(7, 'x'));
  EXPECT_EQ(row(23), std::string(12, 'x'));
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(25), "bottom");
  EXPECT_EQ(console.state.cursorRow, 24);
}

TEST_F(PromptFixture, ScrolledEntryOnTheFrameShownAtTheLastKeyWait) {
  moveCursor(console, 24, 1);
  surface.type(std::string(20, 'x'));
  press({kHome});
  surface.type("A");
  EXPECT_THROW(promptedInput(console, kLongPrompt, false, kOneText), ProgramExit);
  EXPECT_EQ(trimmed(rowText(surface.lastFrame, 23)), kLongPrompt + "? A" + std::string(7, 'x'));
  EXPECT_EQ(trimmed(rowText(surface.lastFrame, 24)), std::string(12, 'x'));
  EXPECT_EQ(surface.lastFrame.cursorRow, 23);
  EXPECT_EQ(surface.lastFrame.cursorColumn, 74);
}

// An entry that starts on the last row (outside the text view) continues on the view's last
// row; rewriting it does not scroll the view again.
TEST_F(PromptFixture, AnEntryStartingBelowTheTextViewIsRedrawnWithoutScrolling) {
  moveCursor(console, 24, 1);
  writeText(console, "above");
  moveCursor(console, 25, 1);
  surface.type(std::string(10, 'x'));
  press({kBackspace, kBackspace, kBackspace, kHome});
  surface.type("A");
  EXPECT_THROW(promptedInput(console, kLongPrompt, false, kOneText), ProgramExit);
  EXPECT_EQ(trimmed(rowText(surface.lastFrame, 22)), "");
  EXPECT_EQ(trimmed(rowText(surface.lastFrame, 23)), "above");
  EXPECT_EQ(trimmed(rowText(surface.lastFrame, 24)), "");
  EXPECT_EQ(trimmed(rowText(surface.lastFrame, 25)), kLongPrompt + "? A" + std::string(6, 'x'));
}

TEST_F(PromptFixture, CtrlCWritesBreakBehindTheTypedTextAndStops) {
  surface.type("123");
  press({kLeft, kLeft, characterKey(keycode::kCtrlC)});
  try {
    promptedInput(console, "A0 ", false, kOneNumber);
    FAIL() << "the input returned";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, exitstatus::kBreak);
  }
  // The frame of the final key wait, before the start-up screen came back.
  EXPECT_EQ(trimmed(rowText(surface.lastFrame, 1)), "A0 ? 123*Break*");
  EXPECT_EQ(trimmed(rowText(surface.lastFrame, 2)), "Hit any key to return to system");
  EXPECT_EQ(trimmed(rowText(surface.lastFrame, 3)), "");
  EXPECT_EQ(surface.transcript, "A0 ? 123*Break*\nHit any key to return to system\n");
  // The keys waiting were dropped as soon as Ctrl+C came, before anything was written.
  ASSERT_FALSE(surface.discardedAt.empty());
  EXPECT_EQ(surface.discardedAt.front(), std::string("A0 ? ").size());
}

}  // namespace
}  // namespace torvek
