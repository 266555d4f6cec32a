// `torvek analyse --slider-crank` and `--inverted-slider-crank` as a process: the rows as CSV
// and JSON with every quantity in its own unit against the closed forms, the facts file, the
// refusals and their statuses, and outputs checked before the run.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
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

// Crank 1.5, rod 4, offset 0.5, the slide at 20 deg: every row's slider against
// x = r cos t + sqrt(l^2 - (r sin t - e)^2) and its rate, t from the slide's direction.
TEST(AnalyseMechanism, SliderCrankRowsAreTheClosedFormsInTheirOwnUnits) {
  const fs::path dir = freshDirectory("analyse-mechanism-rows");
  const std::vector<std::string> line = {"--slider-crank", "1.5,4,0.5", "--slide-angle", "20",
                                         "--crank-angle",  "10",        "--step",        "7.5",
                                         "--speed",        "3",         "--unit",        "mm"};
  std::vector<std::string> csv = line;
  csv.insert(csv.end(), {"--format", "csv"});
  const Result rows = analyse(dir, csv);
  ASSERT_EQ(rows.status, 0) << rows.err;
  const CsvTable table(rows.out);
  ASSERT_EQ(table.rows(), 49u);
  const double r = 1.5, l = 4, e = 0.5, w = 3;
  for (std::size_t n = 0; n < table.rows(); ++n) {
    SCOPED_TRACE(n);
    const double t = (10 + 7.5 * static_cast<double>(n)) * kRadian;
    const double q = r * std::sin(t) - e, s = std::sqrt(l * l - q * q);
    EXPECT_NEAR(table.number(n, "slider_x"), r * std::cos(t) + s, 1e-13);
    EXPECT_NEAR(table.number(n, "slider_v"), w * (-r * std::sin(t) - q * r * std::cos(t) / s),
                1e-12);
    EXPECT_NEAR(table.number(n, "crank_w"), w, 1e-14);
    // B on the slide line, where slider_x puts it.
    EXPECT_NEAR(table.number(n, "bx"),
                table.number(n, "slider_x") * std::cos(20 * kRadian) - e * std::sin(20 * kRadian),
                1e-13);
  }

  std::vector<std::string> json = line;
  json.insert(json.end(), {"--format", "json", "--range", "30"});
  const Result doc = analyse(dir, json);
  ASSERT_EQ(doc.status, 0) << doc.err;
  const nlohmann::json j = nlohmann::json::parse(doc.out);
  std::map<std::string, std::string> units;
  for (const auto& column : j["columns"]) units[column["name"]] = column["unit"];
  const std::map<std::string, std::string> expected = {{"slider_x", "mm"},
                                                       {"slider_v", "mm/s"},
                                                       {"slider_a", "mm/s2"},
                                                       {"crank_deg", "deg"},
                                                       {"rod_w", "rad/s"},
                                                       {"rod_e", "rad/s2"},
                                                       {"slider_transmission_deg", "deg"},
                                                       {"bvx", "mm/s"},
                                                       {"aay", "mm/s2"}};
  for (const auto& [name, unit] : expected) EXPECT_EQ(units[name], unit) << name;
  // No length's rate in a column of angles' rates, nor the other way round.
  for (const auto& [name, unit] : units) {
    if (unit.find("rad") != std::string::npos) {
      EXPECT_TRUE(name.ends_with("_w") || name.ends_with("_e")) << name;
    }
  }
  ASSERT_EQ(j["positions"].size(), 5u);
  EXPECT_EQ(j["positions"][2]["slider_x"].get<double>(), table.number(2, "slider_x"));
  EXPECT_EQ(j["summary"]["positions"], 5);
  EXPECT_TRUE(j["summary"]["stop"].is_null());
  EXPECT_NEAR(j["facts"]["stroke"].get<double>(),
              std::sqrt(5.5 * 5.5 - 0.25) - std::sqrt(2.5 * 2.5 - 0.25), 1e-13);
}

// The facts file of the worked example (crank 1, rod 3, offset 1) and of a quick return
// (crank 1, pivots 2 apart): stroke, dead centres, time ratio, swing.
TEST(AnalyseMechanism, TheFactsFileHoldsStrokeDeadCentresAndTimeRatio) {
  const fs::path dir = freshDirectory("analyse-mechanism-facts");
  const Result sc = analyse(dir, {"--slider-crank", "1,3,1", "--facts", "facts.csv", "--output",
                                  "rows.csv", "--unit", "in"});
  ASSERT_EQ(sc.status, 0) << sc.err;
  const CsvTable facts(readFile(dir / "facts.csv"));
  std::map<std::string, std::pair<std::string, std::string>> byName;
  for (std::size_t n = 0; n < facts.rows(); ++n) {
    byName[facts.text(n, "name")] = {facts.text(n, "value"), facts.text(n, "unit")};
  }
  EXPECT_EQ(byName["stroke"].second, "in");
  EXPECT_NEAR(std::stod(byName["stroke"].first), std::sqrt(15.0) - std::sqrt(3.0), 1e-13);
  EXPECT_NEAR(std::stod(byName["output_largest_at"].first), std::asin(0.25) / kRadian, 1e-9);
  EXPECT_NEAR(std::stod(byName["output_smallest_at"].first), -150, 1e-9);
  EXPECT_NEAR(std::stod(byName["time_ratio"].first), 1.18874905885642, 1e-13);
  EXPECT_EQ(byName["slider_transmission_smallest"].second, "deg");

  const Result quick = analyse(dir, {"--inverted-slider-crank", "1,2,4", "--facts", "quick.csv",
                                     "--output", "quick-rows.csv"});
  ASSERT_EQ(quick.status, 0) << quick.err;
  const std::string text = readFile(dir / "quick.csv");
  EXPECT_NE(text.find("\nswing,60,deg\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\ntime_ratio,2,\n"), std::string::npos) << text;
}

TEST(AnalyseMechanism, RefusalsAndStops) {
  const fs::path dir = freshDirectory("analyse-mechanism-refusals");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"--slider-crank", "1,3", "--charts", "c.svg"}, 64, "--charts is the four-bar's"},
      {{"--slider-crank", "1,3", "--plot", "p.png"}, 64, "--plot"},
      {{"--slider-crank", "1,3", "--b1", "1,1"}, 64, "--b1 is the four-bar's"},
      {{"--slider-crank", "1,3", "--inverted-slider-crank", "1,2,3"}, 64, "two mechanisms"},
      {{"--slider-crank", "1,3", "--format", "table"}, 64, "csv or json"},
      {{"--slider-crank", "0,3"}, 64, "greater than zero"},
      {{"--slide-angle", "5", "--lengths", "4,1,3.5,3"}, 64, "goes with --slider-crank"},
      {{"--slider-crank", "1,0.5,2"}, 65, "cannot reach the slide line"},
      {{"--slider-crank", "1,3", "--output", "missing/rows.csv", "--facts", "f.csv"},
       73,
       "missing/rows.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1] + " " + c.message);
    const Result r = analyse(dir, c.arguments);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Nothing is written when one output cannot be.
  EXPECT_FALSE(fs::exists(dir / "f.csv"));

  // A crank longer than its rod stops where the rod stands square to the line, asin(l / r).
  const Result stop = analyse(dir, {"--slider-crank", "2,1.5", "--step", "10", "--format", "csv"});
  ASSERT_EQ(stop.status, 0) << stop.err;
  EXPECT_EQ(CsvTable(stop.out).rows(), 5u);
  EXPECT_NE(stop.err.find("stopped at a limit: the slider cannot close past 48.5903778907291 deg"),
            std::string::npos)
      << stop.err;
}

}  // namespace
}  // namespace torvek::testing
