// The data-entry dialogue of the real program, snapshot by snapshot: the banner and the title
// block on the start-up text screen, every prompt with its marker, the graphics mode chosen at
// the display question, the yes/no paths and the range prompts on a cleared screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/end_to_end_fixture.h"
#include "support/test_support.h"

namespace torvek::testing {
namespace {

using testing::trimmed;

const char* const kBanner = "Program TORVEK ... Version 3.1 ... Jan 21, 1993";
const std::vector<std::string> kTitleBlock = {
    "DISPLACEMENT ANALYSIS OF A COUPLER-DRIVEN FOUR BAR LINKAGE",
    "    with calculation of instant center coordinates ",
    "    or coupler point path coordinates.",
    "",
    "Option 1 - EGA display - 640 X 350 resolution",
    "       2 - VGA display - 640 X 480 resolution",
    "",
};
const char* const kDisplayPrompt = "Enter 1 or 2 [Default=2] ? ";
const char* const kA0Prompt = "Enter first fixed pivot coordinates .... A0x,A0y ? ";
const char* const kA1Prompt = "Enter first moving pivot coordinates ... A1x,A1y ? ";
const char* const kB0Prompt = "Enter second  fixed pivot coordinates .. B0x,B0y ? ";
const char* const kB1Prompt = "Enter second moving pivot coordinates .. B1x,B1y ? ";
const char* const kCouplerPrompt = "Do you wish to plot a coupler curve ?  [Default=N]   Y/N ? ";
const char* const kCentrodePrompt =
    "Do you wish first position and fixed centrode ? [Default=N]  Y/N ? ";
const char* const kP1Prompt = "Enter coupler point coordinates in fixed system .. P1x,P1y: ? ";
const char* const kAnglePrompt = "Enter displacement angle for the coupler (deg) [Default=360] ? ";
const char* const kIncrementPrompt =
    "Enter the increment for the coupler angle (deg) [Default=10] ? ";

// The answers typed one line each, as a key script.
std::string script(const std::vector<std::string>& answers) {
  std::string keys;
  for (const std::string& answer : answers) keys += answer + "\n";
  return keys;
}

// Every key read is one snapshot; the first key of answer j is read at this snapshot.
std::size_t snapshotOfAnswer(const std::vector<std::string>& answers, std::size_t j) {
  std::size_t index = 1;
  for (std::size_t i = 0; i < j; ++i) index += answers[i].size() + 1;
  return index;
}

::testing::AssertionResult screenShows(const std::string& snapshot, int rows,
                                       const std::vector<std::string>& top) {
  const std::vector<std::string> actual = snapshotRows(snapshot);
  if (static_cast<int>(actual.size()) != rows) {
    return ::testing::AssertionFailure()
           << "the snapshot has " << actual.size() << " rows, not " << rows << ":\n"
           << snapshot;
  }
  for (int row = 1; row <= rows; ++row) {
    const std::string expected =
        row <= static_cast<int>(top.size()) ? trimmed(top[row - 1]) : std::string();
    if (actual[row - 1] != expected) {
      return ::testing::AssertionFailure() << "row " << row << " reads \"" << actual[row - 1]
                                           << "\", expected \"" << expected << "\":\n"
                                           << snapshot;
    }
  }
  return ::testing::AssertionSuccess();
}

class Dialogue : public EndToEndTest {};

// The fully turning linkage A0 (0,0), A1 (0,3), B0 (4,0), B1 (1,3), both questions answered
// with ENTER, the default range.
const std::vector<std::string> kDefaultAnswers = {"", "0,0", "0,3", "4,0", "1,3", "", "", "", ""};

TEST_F(Dialogue, EachPromptAppearsWithItsMarkerBelowTheLinesBeforeIt) {
  const ProgramRun r = run(script(kDefaultAnswers));
  ASSERT_GE(r.snapshots.size(), snapshotOfAnswer(kDefaultAnswers, 9));

  std::vector<std::string> start = {kBanner, ""};
  start.insert(start.end(), kTitleBlock.begin(), kTitleBlock.end());
  start.push_back(kDisplayPrompt);

  struct Expected {
    std::size_t answer;            // the prompt that waits for this answer
    int rows;                      // 25 on the text screen, 30 in mode 12
    std::vector<std::string> top;  // the rows from row 1 on; all rows below are blank
  };
  const std::vector<Expected> screens = {
      {0, 25, start},
      {1, 30, {"", kA0Prompt}},
      {2, 30, {"", std::string(kA0Prompt) + "0,0", kA1Prompt}},
      {3, 30, {"", std::string(kA0Prompt) + "0,0", std::string(kA1Prompt) + "0,3", "", kB0Prompt}},
      {4,
       30,
       {"", std::string(kA0Prompt) + "0,0", std::string(kA1Prompt) + "0,3", "",
        std::string(kB0Prompt) + "4,0", kB1Prompt}},
      {5,
       30,
       {"", std::string(kA0Prompt) + "0,0", std::string(kA1Prompt) + "0,3", "",
        std::string(kB0Prompt) + "4,0", std::string(kB1Prompt) + "1,3", "", kCouplerPrompt}},
      {6,
       30,
       {"", std::string(kA0Prompt) + "0,0", std::string(kA1Prompt) + "0,3", "",
        std::string(kB0Prompt) + "4,0", std::string(kB1Prompt) + "1,3", "", kCouplerPrompt,
        kCentrodePrompt}},
      {7, 30, {"", kAnglePrompt}},
      {8, 30, {"", kAnglePrompt, kIncrementPrompt}},
  };
  for (const Expected& e : screens) {
    const std::size_t index = snapshotOfAnswer(kDefaultAnswers, e.answer);
    SCOPED_TRACE(::testing::Message() << "snapshot " << index << " (answer " << e.answer << ")");
    EXPECT_TRUE(screenShows(r.snapshots[index - 1], e.rows, e.top));
  }
}

TEST_F(Dialogue, TheTranscriptHoldsEveryLineWithItsBlanksAndTheTypedAnswers) {
  const ProgramRun r = run(script(kDefaultAnswers));
  std::string expected = std::string(kBanner) + "\n\n";
  for (const std::string& line : kTitleBlock) expected += line + "\n";
  expected += std::string(kDisplayPrompt) + "\n" + "\n" + kA0Prompt + "0,0\n" + kA1Prompt +
              "0,3\n" + "\n" + kB0Prompt + "4,0\n" + kB1Prompt + "1,3\n" + "\n" + kCouplerPrompt +
              "\n" + kCentrodePrompt + "\n" + "\n" + kAnglePrompt + "\n" + kIncrementPrompt + "\n" +
              "                                               INSTANT         COUPLER\n";
  EXPECT_EQ(r.transcript().substr(0, expected.size()), expected);
}

// The snapshot PNG has the size of the screen in use: the start-up text screen up to the
// display question, then the mode that the answer chose.
struct DisplayCase {
  const char* answer;
  int height;  // 350 for EGA (mode 9), 480 for VGA (mode 12)
  int rows;
};

class DisplayQuestion : public EndToEndTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayQuestion, SetsTheScreenModeOfTheAnswer) {
  const DisplayCase c = GetParam();
  const std::string answer = c.answer;
  const ProgramRun r = run(answer + "\n");
  ASSERT_EQ(r.status, 3);  // the script ends at the A0 prompt
  ASSERT_EQ(r.snapshots.size(), answer.size() + 2);

  const IndexedPicture before = readIndexedPng(r.snapshotPng(1));
  EXPECT_EQ(before.width, 640);
  EXPECT_EQ(before.height, 400);
  const IndexedPicture after = readIndexedPng(r.snapshotPng(r.snapshots.size()));
  EXPECT_EQ(after.width, 640);
  EXPECT_EQ(after.height, c.height);
  // The mode change cleared the screen: the blank line, then the first pivot prompt.
  EXPECT_TRUE(screenShows(r.lastSnapshot(), c.rows, {"", kA0Prompt}));
}

INSTANTIATE_TEST_SUITE_P(Answers, DisplayQuestion,
                         ::testing::Values(DisplayCase{"", 480, 30},  // ENTER alone reads 0
                                           DisplayCase{"1", 350, 25}, DisplayCase{"2", 480, 30},
                                           DisplayCase{"0", 480, 30}, DisplayCase{"3", 480, 30},
                                           DisplayCase{"1.5", 480, 30},
                                           DisplayCase{"-1", 480, 30}));

// Only the single letter y or Y leads to the coupler point; everything else to the centrode
// question.
struct CouplerCase {
  const char* answer;
  bool asksCouplerPoint;
};

class CouplerQuestion : public EndToEndTest, public ::testing::WithParamInterface<CouplerCase> {};

TEST_P(CouplerQuestion, LeadsToTheCouplerPointOrToTheCentrodeQuestion) {
  const CouplerCase c = GetParam();
  const ProgramRun r = run(script({"", "0,0", "0,3", "4,0", "1,3", c.answer}));
  ASSERT_EQ(r.status, 3);
  const std::string snapshot = r.lastSnapshot();
  const std::string answered = std::string(kCouplerPrompt) + c.answer;
  EXPECT_EQ(snapshotRow(snapshot, 8), trimmed(answered));
  if (c.asksCouplerPoint) {
    EXPECT_EQ(snapshotRow(snapshot, 9), "");
    EXPECT_EQ(snapshotRow(snapshot, 10), trimmed(kP1Prompt));
  } else {
    EXPECT_EQ(snapshotRow(snapshot, 9), trimmed(kCentrodePrompt));
    EXPECT_EQ(snapshotRow(snapshot, 10), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, CouplerQuestion,
                         ::testing::Values(CouplerCase{"y", true}, CouplerCase{"Y", true},
                                           CouplerCase{"  y  ", true}, CouplerCase{"n", false},
                                           CouplerCase{"N", false}, CouplerCase{"yes", false},
                                           CouplerCase{"", false}));

TEST_F(Dialogue, TheCouplerPointPathAsksP1BetweenBlankLinesAndThenTheRange) {
  const ProgramRun r = run(script({"", "0,0", "0,3", "4,0", "1,3", "y", "2.5,8", "", ""}));
  const std::string tail = transcriptAfter(r.transcript(), kCouplerPrompt);
  // P1 and its blank line, then the cleared screen's blank line before the range.
  const std::string expected = std::string("y\n") + "\n" + kP1Prompt + "2.5,8\n" + "\n" + "\n" +
                               kAnglePrompt + "\n" + kIncrementPrompt + "\n";
  EXPECT_EQ(tail.substr(0, expected.size()), expected);
  EXPECT_EQ(occurrences(r.transcript(), "Do you wish first position"), 0u);

  const std::size_t range = findSnapshot(r, 2, trimmed(kAnglePrompt));
  ASSERT_NE(range, 0u);
  EXPECT_TRUE(screenShows(r.snapshots[range - 1], 30, {"", kAnglePrompt}));
}

// A pivot needs both numbers: a line with too few or too many values, or none, is refused
// and the same prompt comes again below "Redo from start".
class PivotEntry : public EndToEndTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PivotEntry, RefusesALineWithoutExactlyTwoNumbers) {
  const std::string typed = GetParam();
  const ProgramRun r = run(script({"", typed}));
  ASSERT_EQ(r.status, 3);
  EXPECT_TRUE(screenShows(r.lastSnapshot(), 30,
                          {"", std::string(kA0Prompt) + typed, "", "Redo from start", kA0Prompt}));
}

INSTANTIATE_TEST_SUITE_P(Lines, PivotEntry, ::testing::Values("", "1", "1,2,3", "abc", "1,x"));

}  // namespace
}  // namespace torvek::testing
