// `torvek analyse --six-bar` as a process: each six-bar's four-bar against the four-bar's own
// rows, its second dyad closing at every row with rates from its closure equations, the output's
// range and dwell against dense rows, a textbook swing and time ratio, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/csv_reader.h"
#include "support/end_to_end_fixture.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

using Result = CapturedRun;

// Runs `torvek analyse ARGS` in `dir` with standard output and error caught in files.
Result analyse(const fs::path& dir, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"analyse"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return runCaptured(dir, argv);
}

constexpr double kRadian = 3.14159265358979323846 / 180;

struct P {
  double x = 0, y = 0;
};

std::string text(P p) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g,%.17g", p.x, p.y);
  return buffer;
}

double distance(P p, P q) {
  return std::hypot(p.x - q.x, p.y - q.y);
}

// A six-bar as the command takes it: the four-bar's points, the point its dyad hangs on, D1 and
// D0 (a slider's line through D1 at slideAngle).
struct SixBar {
  std::string kind;
  P a0, a1, b0, b1, c1, d1, d0;
  double slideAngle = 0;

  std::vector<std::string> arguments() const {
    std::vector<std::string> a = {"--six-bar", kind,     "--a0", text(a0), "--a1", text(a1),
                                  "--b0",      text(b0), "--b1", text(b1), "--d1", text(d1)};
    a.insert(a.end(), {kind == "watt-ii" ? "--c1" : "--p1", text(c1)});
    if (kind == "slider") {
      a.insert(a.end(), {"--slide-angle", std::to_string(slideAngle)});
    } else {
      a.insert(a.end(), {"--d0", text(d0)});
    }
    return a;
  }
  std::vector<std::string> fourBar() const {
    return {"--a0",   text(a0), "--a1",   text(a1), "--b0",
            text(b0), "--b1",   text(b1), "--p1",   text(kind == "watt-ii" ? b1 : c1)};
  }
};

const SixBar kWatt{"watt-ii", {0, 0}, {0, 1}, {4, 0}, {3, 3.2}, {4.5, 1.5}, {7, 2.5}, {7.5, -0.5}};
const SixBar kStephenson{"stephenson-iii", {0, 0}, {0, 1}, {4, 0},
                         {3, 3.2},         {2, 4}, {5, 5}, {6, 2}};
const SixBar kSlider{"slider", {0, 0}, {0, 1}, {4, 0}, {3, 3.2}, {1.5, 3.8}, {4.5, 5.5}, {}, 20};

std::map<std::string, std::pair<std::string, std::string>> factsOf(const fs::path& file) {
  const CsvTable facts(readFile(file));
  std::map<std::string, std::pair<std::string, std::string>> byName;
  for (std::size_t n = 0; n < facts.rows(); ++n) {
    byName[facts.text(n, "name")] = {facts.text(n, "value"), facts.text(n, "unit")};
  }
  return byName;
}

// Every row's four-bar is the four-bar's own row (the command without --six-bar, driven by the
// crank); the second dyad closes, its output lies where its joints put it and its rate is the
// one its closure equation gives from the four-bar's rates.
TEST(AnalyseSixBar, TheFourBarIsTheFourBarsRowsAndTheSecondDyadCloses) {
  const fs::path dir = freshDirectory("analyse-six-bar-rows");
  for (const SixBar& six : {kWatt, kStephenson, kSlider}) {
    SCOPED_TRACE(six.kind);
    std::vector<std::string> sixArgs = six.arguments(), fourArgs = six.fourBar();
    for (auto* a : {&sixArgs, &fourArgs}) a->insert(a->end(), {"--step", "5", "--format", "csv"});
    fourArgs.insert(fourArgs.end(), {"--driver", "crank"});
    const Result sixRun = analyse(dir, sixArgs), fourRun = analyse(dir, fourArgs);
    ASSERT_EQ(sixRun.status, 0) << sixRun.err;
    ASSERT_EQ(fourRun.status, 0) << fourRun.err;
    const CsvTable rows(sixRun.out), four(fourRun.out);
    ASSERT_EQ(rows.rows(), 73u);
    ASSERT_EQ(four.rows(), 73u);
    const bool watt = six.kind == "watt-ii", slider = six.kind == "slider";
    const double link = distance(six.d1, six.c1), output = distance(six.d1, six.d0);
    const P u{std::cos(six.slideAngle * kRadian), std::sin(six.slideAngle * kRadian)};
    for (std::size_t n = 0; n < rows.rows(); ++n) {
      SCOPED_TRACE(n);
      const std::pair<const char*, const char*> same[] = {
          {"crank_deg", "crank_deg"},
          {"coupler_deg", "coupler_deg"},
          {"rocker_deg", "rocker_deg"},
          {"bx", "bx"},
          {"by", "by"},
          {"rocker_w", "rocker_w"},
          {"rocker_e", "rocker_e"},
          {"coupler_w", "coupler_w"},
          {"loop_transmission_deg", "transmission_deg"}};
      for (const auto& [mine, theirs] : same) {
        EXPECT_NEAR(rows.number(n, mine), four.number(n, theirs), 1e-11) << mine;
      }
      // The point the dyad hangs on: the four-bar's coupler point, or C on the rocker.
      const double w = rows.number(n, "rocker_w");
      const P b0 = six.b0;
      const P c = watt ? P{rows.number(n, "cx"), rows.number(n, "cy")}
                       : P{rows.number(n, "px"), rows.number(n, "py")};
      const P vc = watt ? P{-w * (c.y - b0.y), w * (c.x - b0.x)}
                        : P{four.number(n, "pvx"), four.number(n, "pvy")};
      if (watt) {
        EXPECT_NEAR(distance(c, b0), distance(six.c1, six.b0), 1e-12);
        EXPECT_NEAR(distance(c, {rows.number(n, "bx"), rows.number(n, "by")}),
                    distance(six.c1, six.b1), 1e-12);
      } else {
        EXPECT_NEAR(c.x, four.number(n, "px"), 1e-12);
        EXPECT_NEAR(c.y, four.number(n, "py"), 1e-12);
      }
      const P d{rows.number(n, "dx"), rows.number(n, "dy")};
      const P cd{d.x - c.x, d.y - c.y};
      EXPECT_NEAR(distance(d, c), link, 1e-12);
      if (slider) {
        // On the line through D1; its speed from (D - P).(vD - vP) = 0 with vD along the line.
        const P along{d.x - six.d1.x, d.y - six.d1.y};
        EXPECT_NEAR(u.x * along.y - u.y * along.x, 0, 1e-12);
        EXPECT_NEAR(rows.number(n, "slider_x"), u.x * along.x + u.y * along.y, 1e-12);
        EXPECT_NEAR(rows.number(n, "slider_v"),
                    (cd.x * vc.x + cd.y * vc.y) / (cd.x * u.x + cd.y * u.y), 1e-9);
      } else {
        // Turning about D0; its rate from vD = w perp(D - D0) and (vD - vC).(D - C) = 0.
        const P r{d.x - six.d0.x, d.y - six.d0.y};
        EXPECT_NEAR(std::hypot(r.x, r.y), output, 1e-12);
        EXPECT_NEAR(rows.number(n, "output_deg"), std::atan2(r.y, r.x) / kRadian, 1e-11);
        EXPECT_NEAR(rows.number(n, "output_w"),
                    (vc.x * cd.x + vc.y * cd.y) / (-r.y * cd.x + r.x * cd.y), 1e-9);
      }
    }
  }
}

// The longest stretch of rows (ends included) whose output spread stays within `band`, in rows.
std::size_t longestWithin(const std::vector<double>& values, double band, std::size_t& start) {
  std::size_t best = 0;
  for (std::size_t from = 0; from < values.size(); ++from) {
    double low = values[from], high = values[from];
    std::size_t to = from;
    while (to + 1 < values.size()) {
      low = std::min(low, values[to + 1]), high = std::max(high, values[to + 1]);
      if (high - low > band) break;
      ++to;
    }
    if (to - from > best) best = to - from, start = from;
  }
  return best;
}

// The facts' swing or stroke is the output's range over dense rows, and the dwell the longest
// stretch of those rows within the band; the band and the shortest dwell as the manual says.
TEST(AnalyseSixBar, TheOutputsRangeAndDwellAreThoseOfTheRows) {
  const fs::path dir = freshDirectory("analyse-six-bar-dwell");
  // A Watt II whose second dyad stands with B0, C and D in line where the rocker is at its
  // extreme (crank and coupler in line): the output is still there to a higher order.
  const P b{3.40625, std::sqrt(4.5 * 4.5 - 3.40625 * 3.40625)};
  const P along{(b.x - 4) / 3, b.y / 3};
  const P d{b.x + 2 * along.x, b.y + 2 * along.y};
  const SixBar dwelling{"watt-ii",
                        {0, 0},
                        {b.x / 4.5, b.y / 4.5},
                        {4, 0},
                        b,
                        b,
                        d,
                        {d.x - 3 * along.y, d.y + 3 * along.x}};
  struct Case {
    SixBar six;
    bool dwell;
  };
  for (const Case& c :
       {Case{dwelling, true}, Case{kWatt, false}, Case{kStephenson, false}, Case{kSlider, false}}) {
    SCOPED_TRACE(c.six.kind);
    std::vector<std::string> args = c.six.arguments();
    args.insert(args.end(), {"--step", "0.1", "--format", "csv", "--output", "rows.csv", "--facts",
                             "facts.csv"});
    const Result run = analyse(dir, args);
    ASSERT_EQ(run.status, 0) << run.err;
    const CsvTable rows(readFile(dir / "rows.csv"));
    ASSERT_EQ(rows.rows(), 3601u);
    auto facts = factsOf(dir / "facts.csv");
    const std::string column = facts["output"].first;
    std::vector<double> values;
    for (std::size_t n = 0; n + 1 < rows.rows(); ++n) values.push_back(rows.number(n, column));
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    const double range = *high - *low;
    EXPECT_NEAR(std::stod(facts[column == "slider_x" ? "stroke" : "swing"].first), range, 1e-5);
    const double band = std::stod(facts["dwell_band"].first);
    EXPECT_NEAR(band, 0.01 * range, 1e-7);
    // Round the turn: the rows twice over.
    std::vector<double> twice = values;
    twice.insert(twice.end(), values.begin(), values.end());
    std::size_t start = 0;
    const double longest = 0.1 * static_cast<double>(longestWithin(twice, band, start));
    ASSERT_EQ(facts["dwell"].first, c.dwell ? "true" : "false");
    if (c.dwell) {
      EXPECT_GT(longest, 45);
      EXPECT_NEAR(std::stod(facts["dwell_length"].first), longest, 0.15);
      const double first = rows.number(0, "crank_deg");
      const double at = std::remainder(first + 0.1 * static_cast<double>(start), 360);
      EXPECT_NEAR(std::remainder(std::stod(facts["dwell_start"].first) - at, 360), 0, 0.15);
      EXPECT_LE(std::stod(facts["dwell_spread"].first), band);
    } else {
      EXPECT_LT(longest, 30.1);
    }
  }
}

// A Watt II whose second dyad is a parallelogram copies the rocker: crank 1, coupler 3.5, rocker
// 3, ground 4 swings the rocker from acos(4.75 / 24) to acos(18.75 / 24) at crank angles
// acos(27.25 / 36) and 180 + acos(13.25 / 20) (crank and coupler in line, then folded).
TEST(AnalyseSixBar, AParallelogramDyadGivesTheTextbookSwingAndTimeRatio) {
  const fs::path dir = freshDirectory("analyse-six-bar-textbook");
  const double crankAngle = 60 * kRadian;
  const P a{std::cos(crankAngle), std::sin(crankAngle)};
  const double dx = 4 - a.x, dy = -a.y, g = std::hypot(dx, dy);
  const double across = (3.5 * 3.5 - 9 + g * g) / (2 * g),
               h = std::sqrt(3.5 * 3.5 - across * across);
  const P b{a.x + (across * dx - h * dy) / g, a.y + (across * dy + h * dx) / g};
  const P shift{2, 0};
  const SixBar six{
      "watt-ii", {0, 0}, a, {4, 0}, b, b, {b.x + shift.x, b.y + shift.y}, {4 + shift.x, shift.y}};
  std::vector<std::string> args = six.arguments();
  args.insert(args.end(), {"--output", "rows.csv", "--facts", "facts.csv"});
  const Result run = analyse(dir, args);
  ASSERT_EQ(run.status, 0) << run.err;
  auto facts = factsOf(dir / "facts.csv");
  const double swing = (std::acos(4.75 / 24) - std::acos(18.75 / 24)) / kRadian;
  const double extended = std::acos(27.25 / 36) / kRadian;
  const double folded = 180 + std::acos(13.25 / 20) / kRadian;
  const double slow = folded - extended, fast = 360 - slow;
  EXPECT_NEAR(std::stod(facts["swing"].first), swing, 1e-9);
  EXPECT_EQ(facts["swing"].second, "deg");
  EXPECT_NEAR(std::stod(facts["time_ratio"].first), std::max(slow, fast) / std::min(slow, fast),
              1e-9);
  EXPECT_EQ(facts["input_turns_fully"].first, "true");
  // The second dyad's link stays along +x and its output parallel to the rocker: its
  // transmission angle is the rocker's direction, 180 less the angle at B0 by the cosine rule.
  EXPECT_NEAR(std::stod(facts["dyad_transmission_smallest"].first),
              180 - std::acos(4.75 / 24) / kRadian, 1e-9);
  EXPECT_NEAR(std::stod(facts["dyad_transmission_largest"].first),
              180 - std::acos(18.75 / 24) / kRadian, 1e-9);
}

TEST(AnalyseSixBar, Refusals) {
  const fs::path dir = freshDirectory("analyse-six-bar-refusals");
  const auto with = [](const SixBar& six, std::vector<std::string> more) {
    std::vector<std::string> a = six.arguments();
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  std::vector<std::string> noD1 = kWatt.arguments();
  noD1.erase(std::find(noD1.begin(), noD1.end(), "--d1"),
             std::find(noD1.begin(), noD1.end(), "--d1") + 2);
  SixBar zeroLink = kStephenson;
  zeroLink.d1 = zeroLink.c1;
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {noD1, 64, "--d1 is missing"},
      {with(kSlider, {"--d0", "1,1"}), 64, "--d0 goes with --six-bar watt-ii|stephenson-iii"},
      {with(kWatt, {"--p1", "1,1"}), 64, "give --c1, not --p1"},
      {with(kWatt, {"--crank-angle", "30"}), 64, "--crank-angle goes with --slider-crank"},
      {with(kWatt, {"--slide-angle", "30"}), 64, "--slide-angle goes with"},
      {with(kWatt, {"--slider-crank", "1,3"}), 64, "two mechanisms"},
      {with(kWatt, {"--dxf", "p.dxf"}), 64, "--dxf is the four-bar's"},
      {{"--a0", "0,0", "--a1", "0,1", "--b0", "4,0", "--b1", "3,3", "--d1", "1,1"},
       64,
       "--d1 goes with --six-bar"},
      {{"--slider-crank", "1,3", "--c1", "1,1"}, 64, "--c1 goes with --six-bar watt-ii"},
      {zeroLink.arguments(), 65, "the link must be longer than zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Result r = analyse(dir, c.arguments);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace torvek::testing
