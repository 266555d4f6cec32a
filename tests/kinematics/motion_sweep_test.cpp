// The motion sweep: the number of steps, the table with its header, rows and pauses, the
// failure message, the position store and the extents it leaves for the graphics.
#include "kinematics/motion_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "kinematics/plot_extents.h"
#include "screen/number_format.h"
#include "support/test_support.h"

namespace torvek {
namespace {

using testing::ScriptedSurface;

// Runs the motion sweep over a scripted surface and checks what it leaves behind: the transcript,
// the position store and the plot extents. The fixture queues the ENTER keys, resets the extents
// and then runs the sweep, in that order, because the pauses read their keys during the run and
// the extents only widen from the reset box. The transcript is then cut into lines and table rows,
// while the stored positions are checked against the rigid links of the first position, not
// against recorded numbers. Some tests build their own surface for each case but still share the
// fixture's store and extents.
const char* const kHeader[] = {
    "                                               INSTANT         COUPLER",
    "                                                CENTER          POINT",
    "   THETA      AX      AY      BX      BY      CX      CY      PX      PY",
    "",
};
constexpr std::size_t kHeaderLines = 4;
const std::string kPause = "Press ENTER to continue ...? ";

using testing::linkage;

// The coupler (length 1, the shortest link of a Grashof chain) turns through whole revolutions.
LinkageData turningCoupler() {
  // The pivots are A0 (0, 0), A1 (0, 3), B0 (4, 0) and B1 (1, 3). Ground is 4, crank 3, coupler 1
  // and rocker 3 sqrt 2, about 4.24; shortest plus longest, 5.24, is less than the other two
  // together, 7.
  return linkage(0, 0, 0, 3, 4, 0, 1, 3);
}
// The coupler only rocks: assembled while 25 + 24 sin(theta) < (1 + 3 sqrt 2)^2, that is up
// to about 5.94 degrees.
LinkageData rockingCoupler() {
  // The coupler (0, 3) turned by theta is (-3 sin, 3 cos). Added to A0 - B0 = (-4, 0), its squared
  // length is 25 + 24 sin(theta), which must stay below the square of crank plus rocker, 1 + 3
  // sqrt 2.
  return linkage(0, 0, 1, 0, 4, 0, 1, 3);
}

std::vector<std::string> lines(const std::string& transcript) {
  std::vector<std::string> result;
  std::string line;
  for (char ch : transcript) {
    if (ch == '\n') {
      result.push_back(line);
      line.clear();
    } else {
      line += ch;
    }
  }
  // Text after the last newline is a line as well, such as a prompt still waiting; a transcript
  // that ends in a newline gives no extra empty line.
  if (!line.empty()) result.push_back(line);
  return result;
}

// The rows of the table: the lines after the header that are neither pauses nor blank.
std::vector<std::string> tableRows(const std::vector<std::string>& all) {
  std::vector<std::string> rows;
  for (std::size_t i = kHeaderLines; i < all.size(); ++i) {
    if (all[i].empty() || all[i].rfind("Press ENTER", 0) == 0) continue;
    // The failure message ends the table. The blank line before it has already been skipped, so
    // only real rows are collected.
    if (all[i].rfind("Linkage cannot", 0) == 0) break;
    rows.push_back(all[i]);
  }
  return rows;
}

// A table field is 8 characters wide with its leading space. A row is therefore 8 for THETA plus
// eight fields, 72 in all, and an absent coupler point is 16 spaces.
std::string field(float value) {
  return " " + tableFieldText(value);
}

struct SweepFixture : ::testing::Test {
  // Declared before the console because members are initialized in this order and the console is
  // built from the surface.
  ScriptedSurface surface;
  Console console{surface};
  PositionStore store;
  PlotExtents extents;

  SweepResult sweep(const LinkageData& data, float displacement, float increment,
                    int enterKeys = 0) {
    // One ENTER is needed for each pause, that is for each 16 full rows. With too few, the run
    // leaves through ProgramExit instead of returning a result.
    for (int i = 0; i < enterKeys; ++i) surface.type("\n");
    resetPlotExtents(extents, data);
    return runMotionSweep(console, data, MotionRange{displacement, increment}, store, extents);
  }
  std::vector<std::string> output() const { return lines(surface.transcript); }
};

// Every stored position keeps the links of the first position rigid, with the coupler
// turned by the step's angle; C lies on the crank line and on the rocker line.
// B is not moved back onto the rocker's circle, so the rocker keeps its length only to within
// the rounding of the steps before it.
void expectStoredPositions(const LinkageData& d, const PositionStore& store, float increment) {
  constexpr double kTolerance = 1e-4;
  // A count of zero would pass without a single check, so callers test positionCount as well.
  for (std::int64_t k = 1; k <= store.positionCount; ++k) {
    SCOPED_TRACE(k);
    const LinkagePosition& p = store.at(k);
    // Position k belongs to the angle (k - 1) * increment, in radians. The direction comes from
    // the sign of the increment alone; the displacement plays no part in it.
    const double theta = static_cast<double>(k - 1) * increment * 0.0174533;
    EXPECT_NEAR(std::hypot(p.AX - d.A0x, p.AY - d.A0y), std::hypot(d.A1x - d.A0x, d.A1y - d.A0y),
                kTolerance);
    EXPECT_NEAR(std::hypot(p.BX - d.B0x, p.BY - d.B0y), std::hypot(d.B1x - d.B0x, d.B1y - d.B0y),
                kTolerance);
    const double cx = d.B1x - d.A1x, cy = d.B1y - d.A1y;
    EXPECT_NEAR(p.BX - p.AX, cx * std::cos(theta) - cy * std::sin(theta), kTolerance);
    EXPECT_NEAR(p.BY - p.AY, cx * std::sin(theta) + cy * std::cos(theta), kTolerance);
    // C is where the crank and rocker lines meet and runs far out when they are nearly parallel.
    // Its float rounding grows with that distance, so the tolerance grows too.
    const double scale = 1 + std::hypot(p.CX, p.CY);
    // The cross product of C - A0 and A - A0 is zero when C lies on the crank line; the next check
    // does the same for the rocker.
    EXPECT_NEAR((p.CX - d.A0x) * (p.AY - d.A0y) - (p.CY - d.A0y) * (p.AX - d.A0x), 0, 1e-4 * scale);
    EXPECT_NEAR((p.CX - d.B0x) * (p.BY - d.B0y) - (p.CY - d.B0y) * (p.BX - d.B0x), 0, 1e-4 * scale);
  }
}

TEST(SweepStepCount, Ranges) {
  struct Case {
    float displacement, increment, steps;
  };
  // The count is the whole part of |displacement / increment|, plus one for the start: 100 / 30
  // gives 3 + 1 = 4, -360 / -7 gives 51 + 1 = 52, and 5 / 10 gives 0 + 1 = 1. It is compared as a
  // float, which is why the last case loses its one.
  const Case cases[] = {
      {360, 10, 37},    {100, 30, 4},  // never beyond the displacement
      {90, -10, 10},    {-90, 10, 10},
      {1, 0.1f, 10},  // the float 0.1 is a little above 0.1: 9.99999985..., not 10
      {360, 0.5f, 721}, {-360, -7, 52},
      {5, 10, 1},       {3e7f, 1, 3e7f},  // 30000001 rounds to the float 30000000
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sweepStepCount({c.displacement, c.increment}), c.steps)
        << c.displacement << " / " << c.increment;
  }
}

TEST(SweepStepCount, CountBeyondTheFloatRangeOrZeroIncrementIsFatal) {
  struct Case {
    float displacement, increment;
    const char* message;
  };
  // The quotient 1e60 is far above the largest float, about 3.4e38. A zero increment stops in two
  // ways: a nonzero displacement reports the division, while 0 / 0 reports an overflow.
  const Case cases[] = {
      {1e30f, 1e-30f, "Overflow"},
      {360, 0, "Division by zero"},
      {0, 0, "Overflow"},
  };
  for (const Case& c : cases) {
    try {
      sweepStepCount({c.displacement, c.increment});
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "no fatal error for " << c.displacement << " / " << c.increment;
    } catch (const FatalError& error) {
      EXPECT_EQ(error.message, c.message);
    }
  }
}

TEST_F(SweepFixture, HeaderThenOneRowPerStep) {
  const LinkageData d = turningCoupler();
  EXPECT_EQ(sweep(d, 30, 10), SweepResult::Completed);
  const std::vector<std::string> all = output();
  // Fatal on a mismatch, because the checks below index into these lines. 30 / 10 + 1 gives the
  // four rows.
  ASSERT_EQ(all.size(), kHeaderLines + 4);
  for (std::size_t i = 0; i < kHeaderLines; ++i) EXPECT_EQ(all[i], kHeader[i]);
  EXPECT_EQ(all[0].size(), 70u);
  EXPECT_EQ(all[1].size(), 69u);
  EXPECT_EQ(all[2].size(), 72u);

  EXPECT_EQ(store.positionCount, 4);
  expectStoredPositions(d, store, 10);
  const char* const thetas[] = {"   0.000", "  10.000", "  20.000", "  30.000"};
  for (std::int64_t k = 1; k <= 4; ++k) {
    const LinkagePosition& p = store.at(k);
    // Store positions count from 1, but the angle texts and transcript lines count from 0, hence
    // the k - 1.
    const std::string expected = std::string(thetas[k - 1]) + field(p.AX) + field(p.AY) +
                                 field(p.BX) + field(p.BY) + field(p.CX) + field(p.CY) +
                                 std::string(16, ' ');
    EXPECT_EQ(all[kHeaderLines + k - 1], expected);
  }
  // The first row is the first position itself.
  EXPECT_NEAR(store.at(1).AY, 3, 1e-5);
  EXPECT_NEAR(store.at(1).BX, 1, 1e-5);
}

TEST_F(SweepFixture, RangesGiveTheirStepsAndDirection) {
  struct Case {
    float displacement, increment;
    std::size_t rows;
    const char* secondTheta;
    const char* lastTheta;
  };
  const Case cases[] = {
      {360, 10, 37, "  10.000", " 360.000"},
      {100, 30, 4, "  30.000", "  90.000"},
      {90, -10, 10, " -10.000", " -90.000"},  // clockwise
      {-90, 10, 10, "  10.000", "  90.000"},
      {1, 0.1f, 10, "   0.100", "   0.900"},  // no row shows 1.0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.displacement << " / " << c.increment);
    ScriptedSurface caseSurface;
    Console caseConsole{caseSurface};
    // The 37-row case pauses after rows 16 and 32. Shorter cases leave keys over, which end with
    // the case because each has its own surface.
    caseSurface.type("\n\n");
    const LinkageData d = turningCoupler();
    resetPlotExtents(extents, d);
    EXPECT_EQ(runMotionSweep(caseConsole, d, {c.displacement, c.increment}, store, extents),
              SweepResult::Completed);
    const std::vector<std::string> rows = tableRows(lines(caseSurface.transcript));
    ASSERT_EQ(rows.size(), c.rows);
    // The store is shared by all cases, so the count must also drop, from 37 to 4 between the
    // first two.
    EXPECT_EQ(store.positionCount, static_cast<std::int64_t>(c.rows));
    EXPECT_EQ(rows[0].substr(0, 8), "   0.000");
    EXPECT_EQ(rows[1].substr(0, 8), c.secondTheta);
    EXPECT_EQ(rows.back().substr(0, 8), c.lastTheta);
    for (const std::string& row : rows) EXPECT_EQ(row.size(), 72u);
    expectStoredPositions(d, store, c.increment);
  }
}

TEST_F(SweepFixture, PausesAfterEverySixteenthRow) {
  sweep(turningCoupler(), 360, 10, 2);  // two ENTERs: a third pause would run out of keys
  const std::vector<std::string> all = output();
  ASSERT_EQ(all.size(), kHeaderLines + 37 + 2);
  std::vector<std::size_t> pauses;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].rfind("Press", 0) == 0) pauses.push_back(i);
  }
  // Rows 1-16, the pause, rows 17-32, the pause, rows 33-37; the header is not repeated.
  EXPECT_EQ(pauses, (std::vector<std::size_t>{kHeaderLines + 16, kHeaderLines + 33}));
  for (std::size_t i : pauses) EXPECT_EQ(all[i], kPause);
}

TEST_F(SweepFixture, SweepOfSixteenRowsPausesAfterItsLastRow) {
  // 150 / 10 + 1 is exactly 16 rows, so the pause comes even though no row follows it.
  EXPECT_EQ(sweep(turningCoupler(), 150, 10, 1), SweepResult::Completed);
  const std::vector<std::string> all = output();
  ASSERT_EQ(all.size(), kHeaderLines + 16 + 1);
  EXPECT_EQ(all.back(), kPause);
  EXPECT_EQ(store.positionCount, 16);
}

TEST_F(SweepFixture, PauseWaitsForALine) {
  try {
    // With no key queued, the read at the pause finds the script at its end and throws.
    sweep(turningCoupler(), 150, 10, 0);
    FAIL() << "the sweep did not wait at its pause";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, exitstatus::kScriptEnded);
  }
}

TEST_F(SweepFixture, PauseAsksAgainAfterALineThatIsNoNumber) {
  // Queued ahead of the ENTER that sweep adds, so the pause reads "x" first and the empty line
  // second. The empty line is accepted.
  surface.type("x\n");
  sweep(turningCoupler(), 150, 10, 1);
  const std::vector<std::string> all = output();
  ASSERT_GT(all.size(), kHeaderLines + 16 + 2);
  EXPECT_EQ(all[kHeaderLines + 16], kPause + "x");
  EXPECT_EQ(all[all.size() - 2], "Redo from start");
  EXPECT_EQ(all.back(), "? ");  // the empty prompt shows only the marker again
}

TEST_F(SweepFixture, FailureAtStepFiveStopsAfterFourRows) {
  // THETA 0, 1.5, 3 and 4.5 can be assembled, 6 cannot.
  const LinkageData d = rockingCoupler();
  // 10 / 1.5 allows seven steps, but the fifth, at 6 degrees, is past the limit of about 5.94.
  EXPECT_EQ(sweep(d, 10, 1.5f), SweepResult::Stopped);
  const std::vector<std::string> all = output();
  // The failure adds three lines after the four rows: a blank, the message and another blank.
  ASSERT_EQ(all.size(), kHeaderLines + 4 + 3);
  EXPECT_EQ(all[kHeaderLines + 3].substr(0, 8), "   4.500");
  EXPECT_EQ(all[kHeaderLines + 4], "");
  EXPECT_EQ(all[kHeaderLines + 5], "Linkage cannot be assembled for THETA=  6  degrees");
  EXPECT_EQ(all[kHeaderLines + 6], "");
  EXPECT_EQ(store.positionCount, 4);
  expectStoredPositions(d, store, 1.5f);
}

TEST_F(SweepFixture, FailureAtTheFirstStepLeavesNothing) {
  // Crank and rocker parallel in the first position: a limit of the coupler's rotation.
  LinkageData d = linkage(0, 0, 1, 0, 4, 1, 3, 1);
  d.couplerCurveAnswer = "Y";
  d.centrodeAnswer = "Y";
  EXPECT_EQ(sweep(d, 360, 10), SweepResult::Stopped);
  const std::vector<std::string> all = output();
  ASSERT_EQ(all.size(), kHeaderLines + 3);
  EXPECT_EQ(all[kHeaderLines + 1], "Linkage cannot be assembled for THETA=  0  degrees");
  EXPECT_EQ(store.positionCount, 0);
  // Still the reset box around the pivots (0, 0) and (4, 1): the failed step widens nothing,
  // although both answers ask for more points.
  EXPECT_EQ(extents.xMin, 0);
  EXPECT_EQ(extents.xMax, 4);
  EXPECT_EQ(extents.yMin, 0);
  EXPECT_EQ(extents.yMax, 1);
}

TEST_F(SweepFixture, CouplerPointFillsTheLastTwoFields) {
  LinkageData d = turningCoupler();
  d.couplerCurveAnswer = "Y";
  d.P1x = 0.5f, d.P1y = 5;
  sweep(d, 30, 10);
  const std::vector<std::string> rows = tableRows(output());
  ASSERT_EQ(rows.size(), 4u);
  for (std::int64_t k = 1; k <= 4; ++k) {
    const LinkagePosition& p = store.at(k);
    // THETA and the six fields before PX take 8 + 6 * 8 = 56 characters.
    EXPECT_EQ(rows[k - 1].substr(56), field(p.PX) + field(p.PY));
    // P keeps its distances to A and B.
    EXPECT_NEAR(std::hypot(p.PX - p.AX, p.PY - p.AY), std::hypot(0.5, 2), 2e-5);
    EXPECT_NEAR(std::hypot(p.PX - p.BX, p.PY - p.BY), std::hypot(-0.5, 2), 2e-5);
  }
  EXPECT_NEAR(store.at(1).PX, 0.5, 1e-5);
  EXPECT_NEAR(store.at(1).PY, 5, 1e-5);
}

TEST_F(SweepFixture, SweepWithoutCouplerPointMarksThePointsOfAnEarlierOneAbsent) {
  LinkageData d = turningCoupler();
  d.couplerCurveAnswer = "Y";
  d.P1x = 0.5f, d.P1y = 5;
  sweep(d, 30, 10);
  // Copied, because the second sweep writes over the same store.
  const std::vector<LinkagePosition> before(store.positions.begin(), store.positions.end());
  d.couplerCurveAnswer = "N";
  // Moved so that a use of P1 despite the "N" would show in the stored values.
  d.P1x = 7, d.P1y = 7;
  // tableRows skips one header at the very start, so the first table must be gone before the
  // second is read.
  surface.transcript.clear();
  sweep(d, 30, 10);
  for (std::int64_t k = 1; k <= 4; ++k) {
    EXPECT_TRUE(before[k - 1].hasCouplerPoint);
    EXPECT_FALSE(store.at(k).hasCouplerPoint);
    EXPECT_EQ(store.at(k).PX, 0);
    EXPECT_EQ(store.at(k).PY, 0);
  }
  for (const std::string& row : tableRows(output()))
    EXPECT_EQ(row.substr(56), std::string(16, ' '));
}

TEST_F(SweepFixture, MessageAfterARowWithoutCouplerPointUsesTheStandardFormat) {
  // The blank fields must not leave the table's format behind for the failure message.
  const LinkageData d = rockingCoupler();
  // The steps are 0, 3 and 6 degrees; the third fails after two rows whose last fields are blank.
  sweep(d, 10, 3);
  const std::vector<std::string> all = output();
  EXPECT_EQ(all[all.size() - 2], "Linkage cannot be assembled for THETA=  6  degrees");
}

TEST_F(SweepFixture, ExtentsCoverWhatTheAnswersAskFor) {
  struct Case {
    const char* couplerCurve;
    const char* centrode;
  };
  for (const Case& c : {Case{"N", "N"}, Case{"Y", "N"}, Case{"N", "Y"}, Case{"Y", "Y"}}) {
    SCOPED_TRACE(::testing::Message() << c.couplerCurve << c.centrode);
    LinkageData d = turningCoupler();
    d.P1x = -2, d.P1y = 6;
    d.couplerCurveAnswer = c.couplerCurve;
    d.centrodeAnswer = c.centrode;
    ScriptedSurface caseSurface;
    Console caseConsole{caseSurface};
    caseSurface.type("\n\n");
    resetPlotExtents(extents, d);
    runMotionSweep(caseConsole, d, {360, 10}, store, extents);

    // The expected box is rebuilt from the fixed pivots and the stored positions. Bounds are
    // compared exactly, since widening picks one of these floats and computes nothing new.
    std::vector<float> xs{d.A0x, d.B0x}, ys{d.A0y, d.B0y};
    for (std::int64_t k = 1; k <= store.positionCount; ++k) {
      const LinkagePosition& p = store.at(k);
      xs.insert(xs.end(), {p.AX, p.BX});
      ys.insert(ys.end(), {p.AY, p.BY});
      if (answerIsYes(c.couplerCurve)) xs.push_back(p.PX), ys.push_back(p.PY);
      if (answerIsYes(c.centrode)) xs.push_back(p.CX), ys.push_back(p.CY);
    }
    EXPECT_EQ(extents.xMin, *std::min_element(xs.begin(), xs.end()));
    EXPECT_EQ(extents.xMax, *std::max_element(xs.begin(), xs.end()));
    EXPECT_EQ(extents.yMin, *std::min_element(ys.begin(), ys.end()));
    EXPECT_EQ(extents.yMax, *std::max_element(ys.begin(), ys.end()));
  }
}

TEST_F(SweepFixture, StoreGrowsForMoreThan361Steps) {
  const LinkageData d = turningCoupler();
  EXPECT_EQ(sweep(d, 360, 0.5f, 45), SweepResult::Completed);  // 721 rows: 45 pauses
  EXPECT_EQ(store.positionCount, 721);
  // Fatal, so that no position is read beyond a store that did not grow.
  ASSERT_GE(store.positions.size(), 721u);
  expectStoredPositions(d, store, 0.5f);
  // The last step is the full turn: the first position again.
  EXPECT_NEAR(store.at(721).AX, d.A1x, 1e-4);
  EXPECT_NEAR(store.at(721).AY, d.A1y, 1e-4);
}

TEST_F(SweepFixture, QuantityBeyondTheFloatRangeIsTheOverflowStop) {
  // The crank is 1e20 long and its square, 1e40, does not fit a float. The solver's fatal error
  // must pass through the sweep to the caller.
  const LinkageData d = linkage(0, 0, 1e20f, 0, 3, 0, 1e20f, 1);
  try {
    sweep(d, 360, 10);
    FAIL() << "no fatal error";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.message, "Overflow");
  }
}

}  // namespace
}  // namespace torvek
