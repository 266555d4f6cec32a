// The motion sweep of the real program: the table header, one row per step of the range, the
// pause after every 16 rows, the failure message of a linkage that locks, and the graphics
// prompt that follows either end of the sweep.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/end_to_end_fixture.h"

namespace torvek::testing {
namespace {

const std::vector<std::string> kHeader = {
    "                                               INSTANT         COUPLER",
    "                                                CENTER          POINT",
    "   THETA      AX      AY      BX      BY      CX      CY      PX      PY",
    "",
};
const char* const kIncrementLine =
    "Enter the increment for the coupler angle (deg) [Default=10] ? ";
const char* const kPause = "Press ENTER to continue ...? ";
const char* const kGraphicsPrompt = "Press ENTER for graphic display ? ";

// Crank 3, coupler 1, rocker sqrt(18), ground 4: the coupler is the shortest link and
// 1 + sqrt(18) < 3 + 4, so it turns through the whole circle.
const char* const kTurningLinkage = "0,0\n0,3\n4,0\n1,3\n";
// Crank 1, coupler 3, rocker sqrt(18), ground 4. With the coupler turned by THETA, the crank
// end A must close |A + 3 (-sin THETA, cos THETA) - B0| = sqrt(18), which needs
// |w| - 1 <= sqrt(18) <= |w| + 1 for |w|^2 = 25 + 24 sin THETA: the linkage assembles for THETA
// from about -37.1 to 5.94 degrees only.
const char* const kLockingLinkage = "0,0\n1,0\n4,0\n1,3\n";

// The dialogue with ENTER at both questions, then the range and ENTER at every pause.
std::string sweepScript(const std::string& linkage, const std::string& angle,
                        const std::string& increment, int pauses) {
  std::string keys = "\n" + linkage + "\n\n" + angle + "\n" + increment + "\n";
  for (int i = 0; i < pauses; ++i) keys += "\n";
  return keys;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// THETA as the table's " ###.###" field; zero has no sign, even when the increment has one.
std::string thetaField(double theta) {
  char field[32];
  std::snprintf(field, sizeof field, "%8.3f", theta == 0 ? 0.0 : theta);
  return field;
}

// What follows the increment prompt: the header, the rows (known by their THETA field and
// their 72 characters), a pause after every 16th row; `ending` is the rest, line by line.
::testing::AssertionResult tableReads(const std::string& transcript, const std::string& typed,
                                      int rows, double increment,
                                      const std::vector<std::string>& ending) {
  struct Line {
    std::string text;
    bool row;  // a table row: 72 characters beginning with this THETA field
  };
  std::vector<Line> expected = {{typed, false}};  // the rest of the increment's line
  for (const std::string& line : kHeader) expected.push_back({line, false});
  for (int k = 0; k < rows; ++k) {
    expected.push_back({thetaField(k * increment), true});
    if ((k + 1) % 16 == 0) expected.push_back({kPause, false});
  }
  for (const std::string& line : ending) expected.push_back({line, false});

  const std::string table = transcriptAfter(transcript, kIncrementLine);
  const std::vector<std::string> lines = linesOf(table);
  if (lines.size() != expected.size()) {
    return ::testing::AssertionFailure() << lines.size() << " lines after the increment prompt, "
                                         << expected.size() << " expected:\n"
                                         << table;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& e = expected[i];
    const bool ok =
        e.row ? lines[i].size() == 72 && lines[i].compare(0, 8, e.text) == 0 : lines[i] == e.text;
    if (!ok) {
      return ::testing::AssertionFailure()
             << "line " << i << " reads \"" << lines[i] << "\", expected "
             << (e.row ? "a row of 72 characters beginning " : "") << "\"" << e.text << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

class Sweep : public EndToEndTest {};

TEST_F(Sweep, TheDefaultRangeShows37RowsWithPausesAfterRows16And32) {
  const ProgramRun r = run(sweepScript(kTurningLinkage, "", "", 2));
  ASSERT_EQ(r.status, 3);  // the script ends at the graphics prompt
  // A completed sweep: two blank lines before the graphics prompt, which waits on its line.
  EXPECT_TRUE(tableReads(r.transcript(), "", 37, 10, {"", "", kGraphicsPrompt}));

  const std::vector<std::string> lines = linesOf(transcriptAfter(r.transcript(), kIncrementLine));
  ASSERT_GE(lines.size(), 44u);
  // Position 1 is the entered linkage, and after the full turn the linkage is back there.
  const std::string first = "   0.000   0.000   3.000   1.000   3.000";
  EXPECT_EQ(lines[5].substr(0, first.size()), first);
  EXPECT_EQ(lines[5 + 36 + 2].substr(8, first.size() - 8), first.substr(8));
}

TEST_F(Sweep, PausesStandBelowTheirSixteenRowsOnTheScreen) {
  const ProgramRun r = run(sweepScript(kTurningLinkage, "", "", 2));
  // First pause: the range prompts, the header and rows 1 to 16 above it.
  const std::size_t first = findSnapshot(r, 24, "Press ENTER to continue ...?");
  ASSERT_NE(first, 0u);
  const std::string page = r.snapshots[first - 1];
  EXPECT_EQ(snapshotRow(page, 4), kHeader[0]);
  EXPECT_EQ(snapshotRow(page, 6), kHeader[2]);
  EXPECT_EQ(snapshotRow(page, 7), "");
  EXPECT_EQ(snapshotRow(page, 8).substr(0, 8), thetaField(0));
  EXPECT_EQ(snapshotRow(page, 23).substr(0, 8), thetaField(150));

  // Second pause: the view (rows 1 to 29) has scrolled, the pause stands on its last row.
  const std::size_t second = findSnapshot(r, 29, "Press ENTER to continue ...?", first + 1);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(snapshotRow(r.snapshots[second - 1], 28).substr(0, 8), thetaField(310));
  EXPECT_EQ(snapshotRow(r.snapshots[second - 1], 30), "");

  // The graphics prompt, two blank lines below the row of THETA = 360.
  const std::string last = r.lastSnapshot();
  EXPECT_EQ(snapshotRow(last, 29), "Press ENTER for graphic display ?");
  EXPECT_EQ(snapshotRow(last, 28), "");
  EXPECT_EQ(snapshotRow(last, 27), "");
  EXPECT_EQ(snapshotRow(last, 26).substr(0, 8), thetaField(360));
}

// Ranges of the turning linkage: the number of rows and the THETA of each.
struct RangeCase {
  const char* angle;
  const char* increment;
  int rows;
  double step;  // THETA of row k is k * step
};

void PrintTo(const RangeCase& c, std::ostream* out) {
  *out << "angle \"" << c.angle << "\", increment \"" << c.increment << "\"";
}

class SweepRange : public EndToEndTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(SweepRange, TurnsTheCouplerInEqualStepsThroughTheRange) {
  const RangeCase c = GetParam();
  const ProgramRun r = run(sweepScript(kTurningLinkage, c.angle, c.increment, c.rows / 16));
  ASSERT_EQ(r.status, 3);
  EXPECT_TRUE(tableReads(r.transcript(), c.increment, c.rows, c.step, {"", "", kGraphicsPrompt}));
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, SweepRange,
    ::testing::Values(RangeCase{"0", "0", 37, 10},       // a typed 0 is the default too
                      RangeCase{"100", "30", 4, 30},     // never past the displacement
                      RangeCase{"90", "-10", 10, -10},   // clockwise
                      RangeCase{"-90", "10", 10, 10},    // the displacement's sign plays no part
                      RangeCase{"1", ".1", 10, 0.1},     // the float 0.1 lies above 0.1
                      RangeCase{"150", "10", 16, 10}));  // pauses after its last row, then ends

// The locking linkage stops at the first THETA at which it cannot be assembled.
struct LockCase {
  const char* increment;
  int rows;
  double step;
  const char* message;  // THETA in the standard format: sign place, digits, trailing blank
};

void PrintTo(const LockCase& c, std::ostream* out) {
  *out << "increment \"" << c.increment << "\"";
}

class LockingSweep : public EndToEndTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockingSweep, StopsWithTheMessageAndGoesStraightToTheGraphicsPrompt) {
  const LockCase c = GetParam();
  const ProgramRun r = run(sweepScript(kLockingLinkage, "", c.increment, 0));
  ASSERT_EQ(r.status, 3);
  // The message between blank lines, then the prompt without the two extra blank lines.
  EXPECT_TRUE(tableReads(r.transcript(), c.increment, c.rows, c.step,
                         {"", c.message, "", kGraphicsPrompt}));

  const std::string last = r.lastSnapshot();
  const int prompt = 8 + c.rows + 3;  // below the header, the rows and the message lines
  EXPECT_EQ(snapshotRow(last, prompt), "Press ENTER for graphic display ?");
  EXPECT_EQ(snapshotRow(last, prompt - 1), "");
  EXPECT_EQ(snapshotRow(last, prompt - 2), c.message);
  EXPECT_EQ(snapshotRow(last, prompt - 3), "");
  EXPECT_EQ(snapshotRow(last, prompt - 4).substr(0, 8), thetaField((c.rows - 1) * c.step));
}

INSTANTIATE_TEST_SUITE_P(
    Increments, LockingSweep,
    ::testing::Values(LockCase{"", 1, 10, "Linkage cannot be assembled for THETA=  10  degrees"},
                      LockCase{"1", 6, 1, "Linkage cannot be assembled for THETA=  6  degrees"},
                      LockCase{"-10", 4, -10,
                               "Linkage cannot be assembled for THETA= -40  degrees"}));

}  // namespace
}  // namespace torvek::testing
