// Whole sessions of the real program: the table, the graphics prompt, the display and the menu,
// then each menu key in either case, and the keys that end the program without a word.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/end_to_end_fixture.h"
#include "support/test_support.h"

namespace torvek::testing {
namespace {

using testing::trimmed;

// The fully turning linkage A0 (0,0), A1 (0,3), B0 (4,0), B1 (1,3).
const char* const kLinkage = "0,0\n0,3\n4,0\n1,3\n";

const char* const kBanner = "Program TORVEK ... Version 3.1 ... Jan 21, 1993";
const char* const kTitle = "DISPLACEMENT ANALYSIS OF A COUPLER-DRIVEN FOUR BAR LINKAGE";
const char* const kDisplayPrompt = "Enter 1 or 2 [Default=2] ?";
const char* const kP1Prompt = "Enter coupler point coordinates in fixed system .. P1x,P1y: ? ";
const char* const kAnglePrompt = "Enter displacement angle for the coupler (deg) [Default=360] ? ";
const char* const kTableHeader = "   THETA      AX      AY      BX      BY";
const char* const kGraphicsPrompt = "Press ENTER for graphic display ? ";
const char* const kKeyPrompt = "Position 1 ... Press ANY-KEY to display ...";
const char* const kCentrodeTitle = "The FIXED CENTRODE (locus of instant centers)";
const char* const kCouplerTitle = "The COUPLER POINT PATH ";

const char* const kContinuePrompt = " Press ENTER to continue ...                  ? ";
const std::vector<std::string> kMenuLines = {
    "Enter D to display all positions superimposed",
    "      C to plot the fixed centrode (locus of instant centers)",
    "      P to plot a coupler curve for a specified point",
    "      R to define a new range of motion for the COUPLER",
    "      N to enter new data",
    "      Q to quit and return to DOS",
};

std::string menuText() {
  std::string text;
  for (const std::string& line : kMenuLines) text += line + "\n";
  return text;
}

// A display, from `display` at the display question on: both questions no, the default range,
// ENTER at the two pauses and the graphics prompt, a key after position 1, ENTER at the
// continue prompt. The menu then waits for its key.
std::string toTheMenu(const std::string& display = "") {
  return display + "\n" + kLinkage + "\n\n" + "\n\n" + "\n\n" + "\n" + "k" + "\n";
}

// What the program printed after the menu of the first display.
std::string afterFirstMenu(const std::string& transcript) {
  return transcriptAfter(transcript, menuText());
}

class Session : public EndToEndTest {};

TEST_F(Session, TableGraphicsPromptDisplayAndMenuFollowEachOther) {
  const ProgramRun r = run(toTheMenu());
  ASSERT_EQ(r.status, 3);  // the script ends at the menu

  // After the table: the graphics prompt, the key prompt over the picture, the continue prompt
  // at the top left and the menu below it.
  const std::string expected = std::string("\n\n") + kGraphicsPrompt + "\n" + kKeyPrompt + "\n" +
                               kContinuePrompt + "\n" + menuText();
  const std::string transcript = r.transcript();
  ASSERT_GE(transcript.size(), expected.size());
  EXPECT_EQ(transcript.substr(transcript.size() - expected.size()), expected);

  const std::size_t keyWait = findSnapshot(r, 1, kKeyPrompt);
  ASSERT_NE(keyWait, 0u);
  EXPECT_EQ(snapshotRow(r.snapshots[keyWait - 1], 2), "");  // no title over all positions
  const std::string menu = r.lastSnapshot();
  EXPECT_EQ(snapshotRow(menu, 1), trimmed(kContinuePrompt));
  for (int row = 2; row <= 7; ++row) EXPECT_EQ(snapshotRow(menu, row), kMenuLines[row - 2]);
  EXPECT_EQ(snapshotRow(menu, 8), "");  // the key is not echoed
}

// Each menu letter, in either case: the upper-case letter on a line of its own, then the
// beginning of what it leads to.
struct LetterCase {
  const char* key;
  std::string printed;            // the transcript right after the menu
  std::vector<std::string> rows;  // rows 1, 2, ... of the next wait's snapshot ("*": any)
};

void PrintTo(const LetterCase& c, std::ostream* out) {
  *out << "key " << c.key;
}

class MenuLetter : public EndToEndTest, public ::testing::WithParamInterface<LetterCase> {};

TEST_P(MenuLetter, PrintsItsLetterAndGoesOnWhereItLeads) {
  const LetterCase c = GetParam();
  const ProgramRun r = run(toTheMenu() + c.key);
  ASSERT_EQ(r.status, 3);  // the script ends at the next wait
  const std::string printed = afterFirstMenu(r.transcript());
  EXPECT_EQ(printed.substr(0, c.printed.size()), c.printed);
  const std::string next = r.lastSnapshot();
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    if (c.rows[i] == "*") continue;
    EXPECT_EQ(snapshotRow(next, static_cast<int>(i) + 1), trimmed(c.rows[i])) << "row " << i + 1;
  }
}

const std::string k49Blanks(49, ' ');
const std::vector<std::string> kMenuScreen = {trimmed(kContinuePrompt),
                                              kMenuLines[0],
                                              kMenuLines[1],
                                              kMenuLines[2],
                                              kMenuLines[3],
                                              kMenuLines[4],
                                              kMenuLines[5]};

std::vector<std::string> menuScreenAnd(const std::vector<std::string>& below) {
  std::vector<std::string> rows = kMenuScreen;
  rows.insert(rows.end(), below.begin(), below.end());
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Letters, MenuLetter,
    ::testing::Values(
        // D: all positions again, at once, without a new sweep.
        LetterCase{"D", std::string("D\n") + kKeyPrompt + "\n", {kKeyPrompt, ""}},
        LetterCase{"d", std::string("D\n") + kKeyPrompt + "\n", {kKeyPrompt, ""}},
        // C: the centrode of the same sweep, its title under the key prompt.
        LetterCase{"C",
                   "C\n" + k49Blanks + "\n" + kCentrodeTitle + "\n" + kKeyPrompt + "\n",
                   {kKeyPrompt, kCentrodeTitle}},
        LetterCase{"c",
                   "C\n" + k49Blanks + "\n" + kCentrodeTitle + "\n" + kKeyPrompt + "\n",
                   {kKeyPrompt, kCentrodeTitle}},
        // P: P1 is asked below the menu, on the screen as it is.
        LetterCase{"P", std::string("P\n\n") + kP1Prompt, menuScreenAnd({"P", "", kP1Prompt})},
        LetterCase{"p", std::string("P\n\n") + kP1Prompt, menuScreenAnd({"P", "", kP1Prompt})},
        // R: the range, on a cleared screen.
        LetterCase{"R", std::string("R\n\n") + kAnglePrompt, {"", kAnglePrompt, ""}},
        LetterCase{"r", std::string("R\n\n") + kAnglePrompt, {"", kAnglePrompt, ""}},
        // N: the title block without the banner, on a cleared screen, and the display question.
        LetterCase{"N",
                   std::string("N\n") + kTitle + "\n",
                   {kTitle, "*", "*", "", "*", "*", "", kDisplayPrompt, ""}},
        LetterCase{"n",
                   std::string("N\n") + kTitle + "\n",
                   {kTitle, "*", "*", "", "*", "*", "", kDisplayPrompt, ""}}));

// Q and every key that is no menu letter end the program with status 0 and print nothing;
// the keys typed after it are never read.
class QuitKey : public EndToEndTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(QuitKey, EndsTheProgramWithStatus0AndNoOutput) {
  const ProgramRun atMenu = run(toTheMenu());
  const ProgramRun r = run(toTheMenu() + GetParam() + "D\nR\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.stderrText, "");
  const std::string transcript = r.transcript();
  ASSERT_GE(transcript.size(), menuText().size());
  EXPECT_EQ(transcript.substr(transcript.size() - menuText().size()), menuText());
  EXPECT_EQ(transcript, atMenu.transcript());
  EXPECT_EQ(r.snapshots.size(), atMenu.snapshots.size());  // no wait after the menu's
}

INSTANTIATE_TEST_SUITE_P(Keys, QuitKey,
                         ::testing::Values("Q", "q", "5", " ", "\n", "{F1}", "{ESC}", "x", "{LEFT}",
                                           "{CTRL+C}"));

// A refused line brings "Redo from start" and the input's own prompt again: the whole
// continue text, and at the graphics prompt only the marker.
TEST_F(Session, ARefusedLineAtTheContinuePromptStandsRightAboveTheMessage) {
  std::string keys = toTheMenu();
  keys.insert(keys.size() - 1, "abc");
  const ProgramRun r = run(keys);
  ASSERT_EQ(r.status, 3);  // at the continue prompt again
  const std::string last = r.lastSnapshot();
  EXPECT_EQ(snapshotRow(last, 1), std::string(kContinuePrompt) + "abc");
  EXPECT_EQ(snapshotRow(last, 2), "Redo from start");  // no empty line between them
  EXPECT_EQ(snapshotRow(last, 3), trimmed(kContinuePrompt));
}

TEST_F(Session, ARefusedLineAtTheGraphicsPromptShowsTheMarkerAgain) {
  const ProgramRun r = run(std::string("\n") + kLinkage + "\n\n" + "\n\n" + "\n\n" + "abc\n");
  ASSERT_EQ(r.status, 3);
  const std::string expected = std::string(kGraphicsPrompt) + "abc\n\nRedo from start\n? ";
  const std::string transcript = r.transcript();
  ASSERT_GE(transcript.size(), expected.size());
  EXPECT_EQ(transcript.substr(transcript.size() - expected.size()), expected);
}

TEST_F(Session, CentrodeRedrawsFromTheSameSweep) {
  const ProgramRun r = run(toTheMenu() + "C" + "k" + "\n");
  ASSERT_EQ(r.status, 3);                                    // back at the menu
  EXPECT_EQ(occurrences(r.transcript(), kTableHeader), 1u);  // no new sweep
  EXPECT_EQ(occurrences(r.transcript(), kGraphicsPrompt), 1u);
  const std::string tail = afterFirstMenu(r.transcript());
  EXPECT_EQ(tail, "C\n" + k49Blanks + "\n" + kCentrodeTitle + "\n" + kKeyPrompt + "\n" +
                      kContinuePrompt + "\n" + menuText());
}

TEST_F(Session, DisplayAfterTheCentrodeShowsAllPositionsAgain) {
  // Every menu key sets both answers to no before it acts.
  const ProgramRun r = run(toTheMenu() + "C" + "k" + "\n" + "D");
  const std::string tail = afterFirstMenu(r.transcript());
  EXPECT_EQ(transcriptAfter(tail, menuText()), std::string("D\n") + kKeyPrompt + "\n");
  EXPECT_EQ(snapshotRow(r.lastSnapshot(), 2), "");
}

TEST_F(Session, CouplerPointAsksP1SweepsAgainAndDrawsThePath) {
  const ProgramRun r = run(toTheMenu() + "P" + "0.5,3.5\n" + "\n\n" + "\n\n" + "\n");
  ASSERT_EQ(r.status, 3);  // at the key wait of the path display
  const std::string tail = afterFirstMenu(r.transcript());
  ASSERT_EQ(occurrences(tail, kTableHeader), 1u);
  // The second table shows P; its first row is the entered linkage with P1.
  const std::string rows = transcriptAfter(tail, std::string(kTableHeader));
  const std::string firstRow = "   0.000   0.000   3.000   1.000   3.000";
  const std::size_t at = rows.find(firstRow);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(rows.substr(at + 56, 16), "   0.500   3.500");
  EXPECT_EQ(snapshotRow(r.lastSnapshot(), 1), kKeyPrompt);
  EXPECT_EQ(snapshotRow(r.lastSnapshot(), 2), trimmed(kCouplerTitle));
  EXPECT_NE(tail.find(k49Blanks + "\n" + kCouplerTitle + "\n" + kKeyPrompt + "\n"),
            std::string::npos);
}

TEST_F(Session, RangeSweepsAgainWithTheNewRange) {
  const ProgramRun r = run(toTheMenu() + "R" + "90\n30\n" + "\n");
  ASSERT_EQ(r.status, 3);  // at the key wait of the new display
  const std::string tail = afterFirstMenu(r.transcript());
  ASSERT_EQ(occurrences(tail, kTableHeader), 1u);
  for (const char* theta : {"\n   0.000", "\n  30.000", "\n  60.000", "\n  90.000"}) {
    EXPECT_NE(tail.find(theta), std::string::npos) << theta;
  }
  EXPECT_EQ(tail.find("\n 100.000"), std::string::npos);
  EXPECT_EQ(snapshotRow(r.lastSnapshot(), 1), kKeyPrompt);
  EXPECT_EQ(snapshotRow(r.lastSnapshot(), 2), "");  // all positions: no title
}

TEST_F(Session, NewDataAsksTheDisplayAgainAndSetsTheNewMode) {
  const ProgramRun first = run(toTheMenu());
  const ProgramRun r = run(toTheMenu() + "N" + toTheMenu("1"));
  ASSERT_EQ(r.status, 3);  // at the second menu
  EXPECT_EQ(occurrences(r.transcript(), kBanner), 1u);
  EXPECT_EQ(occurrences(r.transcript(), kTitle), 2u);

  // The second display question stands on the cleared mode-12 screen; after it, mode 9.
  const std::size_t question = first.snapshots.size() + 1;
  ASSERT_GT(r.snapshots.size(), question);
  EXPECT_EQ(snapshotRow(r.snapshots[question - 1], 1), kTitle);
  EXPECT_EQ(snapshotRow(r.snapshots[question - 1], 8), kDisplayPrompt);
  EXPECT_EQ(readIndexedPng(r.snapshotPng(question)).height, 480);
  EXPECT_EQ(readIndexedPng(r.snapshotPng(question + 1)).height, 480);  // "1" typed, not entered
  EXPECT_EQ(readIndexedPng(r.snapshotPng(question + 2)).height, 350);
  EXPECT_EQ(readIndexedPng(r.snapshotPng(r.snapshots.size())).height, 350);
  EXPECT_EQ(snapshotRows(r.lastSnapshot()).size(), 25u);
  EXPECT_EQ(snapshotRow(r.lastSnapshot(), 7), kMenuLines[5]);
}

TEST_F(Session, QuitAfterAFewRoundsEndsWithStatus0) {
  const ProgramRun r =
      run(toTheMenu() + "D" + "k\n" + "c" + "k\n" + "R" + "\n\n\n\n\n" + "k\n" + "Q");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(occurrences(r.transcript(), menuText()), 4u);
  EXPECT_EQ(occurrences(r.transcript(), kTableHeader), 2u);
}

}  // namespace
}  // namespace torvek::testing
