// Numbers at the edges of the float range, end to end: values whose arithmetic overflows end
// in the fatal stop with status 1; huge and tiny values that fit run on as any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "support/end_to_end_fixture.h"

namespace torvek::testing {
namespace {

// Both questions answered no, so the range prompts follow the four pivots.
std::string pivots(const std::string& a0, const std::string& a1, const std::string& b0,
                   const std::string& b1) {
  return "2\n" + a0 + "\n" + a1 + "\n" + b0 + "\n" + b1 + "\n\n\n";
}

struct FatalCase {
  std::string name;
  std::string keys;  // the last key answers the fatal stop
  std::string message;
};

void PrintTo(const FatalCase& c, std::ostream* os) {
  *os << c.name;
}

const FatalCase kFatalCases[] = {
    // Squared link lengths of 1e38 and more do not fit a float.
    {"pivots_near_1e19", pivots("0,0", "1e19,4e19", "5e19,0", "2e19,4e19") + "\n\nx", "Overflow"},
    {"pivots_near_1e20", pivots("0,0", "1e20,4e20", "5e20,0", "2e20,4e20") + "\n\nx", "Overflow"},
    {"fixed_pivot_at_3e38", pivots("0,0", "1,4", "3e38,0", "3e38,4") + "\n\nx", "Overflow"},
    // 1e60 steps, or 2.5e47 with the smallest increment: the count itself overflows, before
    // the table starts.
    {"steps_beyond_the_range", pivots("0,0", "1,4", "5,0", "2,4") + "1e30\n1e-30\nx", "Overflow"},
    {"denormal_increment", pivots("0,0", "1,4", "5,0", "2,4") + "\n1e-45\nx", "Overflow"},
    // Collinear pivots cannot be assembled; at x = 3e38 the 4:3 window around the pivots is
    // narrower than one float step there, so its two corners coincide.
    {"window_narrower_than_a_float_step",
     pivots("3e38,0", "3e38,1", "3e38,5", "3e38,4") + "\n\n\nx", "Illegal function call"},
};

class FatalExtremes : public EndToEndTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FatalExtremes, ShowTheFatalStopAndEndWithStatusOne) {
  const FatalCase& c = GetParam();
  const ProgramRun r = run(c.keys);
  EXPECT_EQ(r.status, 1) << r.stderrText;
  const std::vector<std::string> rows = snapshotRows(r.lastSnapshot());
  const std::regex line(c.message + " in module TORVEK   at address [0-9A-F]{4}:[0-9A-F]{4}");
  std::size_t at = 0;
  while (at < rows.size() && !std::regex_match(rows[at], line)) ++at;
  ASSERT_LT(at + 2, rows.size()) << r.lastSnapshot();
  EXPECT_EQ(rows[at + 1], "");
  EXPECT_EQ(rows[at + 2], "Hit any key to return to system");
}

INSTANTIATE_TEST_SUITE_P(Values, FatalExtremes, ::testing::ValuesIn(kFatalCases),
                         [](const auto& info) { return info.param.name; });

class NumericExtremes : public EndToEndTest {};

// The last line of a transcript that begins with prefix, or the empty text.
std::string lineStartingWith(const std::string& transcript, const std::string& prefix) {
  std::string found;
  std::size_t at = 0;
  while ((at = transcript.find(prefix, at)) != std::string::npos) {
    if (at == 0 || transcript[at - 1] == '\n') {
      found = transcript.substr(at, transcript.find('\n', at) - at);
    }
    ++at;
  }
  return found;
}

// The solution scales with the linkage: the same linkage a billion times larger or smaller
// stops at the same coupler angle, and its first row shows the first position in the wide
// forms of the table's field.
TEST_F(NumericExtremes, ALinkageScaledByABillionStopsWhereTheOriginalStops) {
  const std::string range = "\n\n";
  const ProgramRun unit = run(pivots("0,0", "1,2", "5,0", "6,3") + range);
  const ProgramRun large = run(pivots("0,0", "1e9,2e9", "5e9,0", "6e9,3e9") + range);
  const ProgramRun small = run(pivots("0,0", "1e-9,2e-9", "5e-9,0", "6e-9,3e-9") + range);
  const std::string stop = lineStartingWith(unit.transcript(), "Linkage cannot be assembled");
  ASSERT_FALSE(stop.empty()) << unit.transcript();
  EXPECT_EQ(lineStartingWith(large.transcript(), "Linkage cannot be assembled"), stop);
  EXPECT_EQ(lineStartingWith(small.transcript(), "Linkage cannot be assembled"), stop);

  EXPECT_NE(
      large.transcript().find("\n   0.000 % 10.000E+08 % 20.000E+08 % 60.000E+08 % 30.000E+08 "),
      std::string::npos)
      << large.transcript();
}

// -0 is zero: the range takes its defaults, and no zero is printed with a minus sign.
TEST_F(NumericExtremes, NegativeZeroIsZero) {
  const ProgramRun defaults = run(pivots("-0,-0", "1,4", "5,-0", "2,4") + "-0\n-0\n\n\n\nx\n\nq");
  EXPECT_EQ(defaults.status, 0) << defaults.stderrText;
  const std::string table = defaults.transcript();
  EXPECT_NE(table.find("\n   0.000   1.000   4.000   2.000   4.000 "), std::string::npos) << table;
  EXPECT_NE(table.find("\n 360.000 "), std::string::npos) << table;
  EXPECT_EQ(table.find("\n 370.000 "), std::string::npos) << table;

  // Clockwise: THETA of the first row is 0 times a negative step.
  const ProgramRun clockwise = run(pivots("0,0", "1,4", "5,0", "2,4") + "90\n-10\n\nx\n\nq");
  EXPECT_EQ(clockwise.status, 0) << clockwise.stderrText;
  const std::string rows = clockwise.transcript();
  EXPECT_NE(rows.find("\n   0.000   1.000   4.000 "), std::string::npos) << rows;
  EXPECT_EQ(rows.find("-0.000   1.000   4.000 "), std::string::npos) << rows;
  EXPECT_NE(rows.find("\n -90.000 "), std::string::npos) << rows;
}

// Denormal pivots: the squares of their links are below the smallest float and become 0, so
// the linkage cannot be assembled even at the first position; the graphics still frame the
// two fixed pivots and the menu follows.
TEST_F(NumericExtremes, DenormalPivotsCannotBeAssembledAndStillReachTheMenu) {
  const ProgramRun r = run(pivots("0,0", "1e-40,4e-40", "5e-40,0", "2e-40,4e-40") + "\n\n\n\nq");
  EXPECT_EQ(r.status, 0) << r.stderrText;
  EXPECT_NE(r.transcript().find("\nLinkage cannot be assembled for THETA=  0  degrees\n"),
            std::string::npos)
      << r.transcript();
  const std::vector<std::string> rows = snapshotRows(r.lastSnapshot());
  ASSERT_GT(rows.size(), 7u);
  EXPECT_EQ(rows[6], "      Q to quit and return to DOS");
}

// Thirty million steps are not refused: the table pauses every 16 rows, so the keys bound the
// run, which ends when they run out.
TEST_F(NumericExtremes, AHugeStepCountRunsAsFarAsTheKeysGo) {
  const ProgramRun r = run(pivots("0,0", "1,4", "5,0", "2,4") + "3e7\n1\n\n\n\n");
  EXPECT_EQ(r.status, 3) << r.stderrText;
  const std::string rows = r.transcript();
  EXPECT_NE(rows.find("\n  63.000 "), std::string::npos) << rows;
  EXPECT_EQ(rows.find("\n  64.000 "), std::string::npos) << rows;
  const std::vector<std::string> screen = snapshotRows(r.lastSnapshot());
  EXPECT_NE(std::find(screen.begin(), screen.end(), "Press ENTER to continue ...?"), screen.end())
      << r.lastSnapshot();
}

// An increment of 3e38 leaves room for one position only.
TEST_F(NumericExtremes, AHugeIncrementGivesTheFirstPositionAlone) {
  const ProgramRun r = run(pivots("0,0", "1,4", "5,0", "2,4") + "\n3e38\n\nx\n\nq");
  EXPECT_EQ(r.status, 0) << r.stderrText;
  const std::string rows = r.transcript();
  EXPECT_NE(rows.find("\n   0.000   1.000   4.000   2.000   4.000 "), std::string::npos) << rows;
  EXPECT_EQ(lineStartingWith(rows, "Linkage cannot be assembled"), "");
  EXPECT_EQ(rows.find("Overflow"), std::string::npos) << rows;
}

}  // namespace
}  // namespace torvek::testing
