// Numbers at the edges of the float range, end to end: values whose arithmetic overflows end
// in the fatal stop with status 1; huge and tiny values that fit run on as any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

// Both questions answered no, so the range prompts follow the four pivots.
std::string pivots(const std::string& a0, const std::string& a1, const std::string& b0,
                   const std::string& b1) {
  return "2\n" + a0 + "\n" + a1 + "\n" + b0 + "\n" + b1 + "\n\n\n";
}

// A run in its own directory, removed when the test ends.
class ExtremeRun {
 public:
  ExtremeRun(const std::string& name, const std::string& keys) : run_(runHeadless(name, keys)) {}
  ~ExtremeRun() { fs::remove_all(run_.directory); }
  ExtremeRun(const ExtremeRun&) = delete;
  ExtremeRun& operator=(const ExtremeRun&) = delete;
  const Run& operator*() const { return run_; }
  const Run* operator->() const { return &run_; }

 private:
  Run run_;
};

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
    // 1e60 steps: the count itself overflows, before the table starts.
    {"steps_beyond_the_range", pivots("0,0", "1,4", "5,0", "2,4") + "1e30\n1e-30\nx", "Overflow"},
    {"denormal_increment", pivots("0,0", "1,4", "5,0", "2,4") + "\n1e-45\nx", "Overflow"},
    // Collinear pivots cannot be assembled; at x = 3e38 the 4:3 window around the pivots is
    // narrower than one float step there, so its two corners coincide.
    {"window_narrower_than_a_float_step",
     pivots("3e38,0", "3e38,1", "3e38,5", "3e38,4") + "\n\n\nx", "Illegal function call"},
};

class FatalExtremes : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalExtremes, ShowTheFatalStopAndEndWithStatusOne) {
  const FatalCase& c = GetParam();
  const ExtremeRun run("extreme-" + c.name, c.keys);
  EXPECT_EQ(run->status, 1) << run->stderrText;
  const std::vector<std::string> rows = snapshotRows(run->lastSnapshot());
  const std::regex line(c.message + " in module TORVEK   at address [0-9A-F]{4}:[0-9A-F]{4}");
  std::size_t at = 0;
  while (at < rows.size() && !std::regex_match(rows[at], line)) ++at;
  ASSERT_LT(at + 2, rows.size()) << run->lastSnapshot();
  EXPECT_EQ(rows[at + 1], "");
  EXPECT_EQ(rows[at + 2], "Hit any key to return to system");
}

INSTANTIATE_TEST_SUITE_P(Values, FatalExtremes, ::testing::ValuesIn(kFatalCases),
                         [](const auto& info) { return info.param.name; });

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
TEST(HarmlessExtremes, ALinkageScaledByABillionStopsWhereTheOriginalStops) {
  const std::string range = "\n\n";
  const ExtremeRun unit("extreme-unit", pivots("0,0", "1,2", "5,0", "6,3") + range);
  const ExtremeRun large("extreme-large", pivots("0,0", "1e9,2e9", "5e9,0", "6e9,3e9") + range);
  const ExtremeRun small("extreme-small",
                         pivots("0,0", "1e-9,2e-9", "5e-9,0", "6e-9,3e-9") + range);
  const std::string stop = lineStartingWith(unit->transcript(), "Linkage cannot be assembled");
  ASSERT_FALSE(stop.empty()) << unit->transcript();
  EXPECT_EQ(lineStartingWith(large->transcript(), "Linkage cannot be assembled"), stop);
  EXPECT_EQ(lineStartingWith(small->transcript(), "Linkage cannot be assembled"), stop);

  EXPECT_NE(
      large->transcript().find("\n   0.000 % 10.000E+08 % 20.000E+08 % 60.000E+08 % 30.000E+08 "),
      std::string::npos)
      << large->transcript();
}

// -0 is zero: the range takes its defaults, and no zero is printed with a minus sign.
TEST(HarmlessExtremes, NegativeZeroIsZero) {
  const ExtremeRun defaults("extreme-negative-zero-range",
                            pivots("-0,-0", "1,4", "5,-0", "2,4") + "-0\n-0\n\n\n\nx\n\nq");
  EXPECT_EQ(defaults->status, 0) << defaults->stderrText;
  const std::string table = defaults->transcript();
  EXPECT_NE(table.find("\n   0.000   1.000   4.000   2.000   4.000 "), std::string::npos) << table;
  EXPECT_NE(table.find("\n 360.000 "), std::string::npos) << table;
  EXPECT_EQ(table.find("\n 370.000 "), std::string::npos) << table;

  // Clockwise: THETA of the first row is 0 times a negative step.
  const ExtremeRun clockwise("extreme-negative-zero-theta",
                             pivots("0,0", "1,4", "5,0", "2,4") + "90\n-10\n\nx\n\nq");
  EXPECT_EQ(clockwise->status, 0) << clockwise->stderrText;
  const std::string rows = clockwise->transcript();
  EXPECT_NE(rows.find("\n   0.000   1.000   4.000 "), std::string::npos) << rows;
  EXPECT_EQ(rows.find("-0.000   1.000   4.000 "), std::string::npos) << rows;
  EXPECT_NE(rows.find("\n -90.000 "), std::string::npos) << rows;
}

// Denormal pivots: the squares of their links are below the smallest float and become 0, so
// the linkage cannot be assembled even at the first position; the graphics still frame the
// two fixed pivots and the menu follows.
TEST(HarmlessExtremes, DenormalPivotsCannotBeAssembledAndStillReachTheMenu) {
  const ExtremeRun run("extreme-denormal",
                       pivots("0,0", "1e-40,4e-40", "5e-40,0", "2e-40,4e-40") + "\n\n\n\nq");
  EXPECT_EQ(run->status, 0) << run->stderrText;
  EXPECT_NE(run->transcript().find("\nLinkage cannot be assembled for THETA=  0  degrees\n"),
            std::string::npos)
      << run->transcript();
  const std::vector<std::string> rows = snapshotRows(run->lastSnapshot());
  ASSERT_GT(rows.size(), 7u);
  EXPECT_EQ(rows[6], "      Q to quit and return to DOS");
}

// Thirty million steps are not refused: the table pauses every 16 rows, so the keys bound the
// run, which ends when they run out.
TEST(HarmlessExtremes, AHugeStepCountRunsAsFarAsTheKeysGo) {
  const ExtremeRun run("extreme-huge-count", pivots("0,0", "1,4", "5,0", "2,4") + "3e7\n1\n\n\n\n");
  EXPECT_EQ(run->status, 3) << run->stderrText;
  const std::string rows = run->transcript();
  EXPECT_NE(rows.find("\n  63.000 "), std::string::npos) << rows;
  EXPECT_EQ(rows.find("\n  64.000 "), std::string::npos) << rows;
  const std::vector<std::string> screen = snapshotRows(run->lastSnapshot());
  EXPECT_NE(std::find(screen.begin(), screen.end(), "Press ENTER to continue ...?"), screen.end())
      << run->lastSnapshot();
}

// An increment of 3e38 leaves room for one position only.
TEST(HarmlessExtremes, AHugeIncrementGivesTheFirstPositionAlone) {
  const ExtremeRun run("extreme-huge-increment",
                       pivots("0,0", "1,4", "5,0", "2,4") + "\n3e38\n\nx\n\nq");
  EXPECT_EQ(run->status, 0) << run->stderrText;
  const std::string rows = run->transcript();
  EXPECT_NE(rows.find("\n   0.000   1.000   4.000   2.000   4.000 "), std::string::npos) << rows;
  EXPECT_EQ(lineStartingWith(rows, "Linkage cannot be assembled"), "");
  EXPECT_EQ(rows.find("Overflow"), std::string::npos) << rows;
}

}  // namespace
}  // namespace torvek::testing
