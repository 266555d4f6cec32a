// `torvek synthesise function` as a process: with its starts searched, more points fitted by
// least squares or minimax beat three exact points in the measure each makes least; the rows
// --fit, --a0 and --ground-angle refuse what they cannot take and move or change the design as
// they say.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/csv_reader.h"
#include "support/run_program.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;
using ProgramRun = Run;
using nlohmann::json;

// log10 over 1 to 10 on 60 and 90 degrees, the starts not given.
const std::vector<std::string> kLogarithm = {"function", "--function",     "log10(x)",
                                             "--x",      "1,10",           "--input-range",
                                             "60",       "--output-range", "90"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr double kPi = 3.14159265358979323846;

double directionDegrees(const json& from, const json& to) {
  return std::atan2(to[1].get<double>() - from[1].get<double>(),
                    to[0].get<double>() - from[0].get<double>()) *
         180 / kPi;
}

class SynthesiseFunction : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = freshDirectory("synthesise-function"); }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  ProgramRun run(const std::vector<std::string>& arguments) {
    return runArguments(dir_, with({"synthesise"}, arguments));
  }
  // The JSON report of a task that must succeed, its structural error curve read beside it.
  struct Report {
    json document;
    std::vector<double> structuralError;
    double rms() const {
      double squares = 0;
      for (const double e : structuralError) squares += e * e;
      return std::sqrt(squares / static_cast<double>(structuralError.size()));
    }
  };
  Report report(const std::vector<std::string>& arguments) {
    const ProgramRun r =
        run(with(arguments, {"--format", "json", "--output", "d.json", "--curves", "curve.csv"}));
    Report got;
    EXPECT_EQ(r.status, 0) << r.stderrText;
    if (r.status != 0) return got;
    got.document = json::parse(readFile(dir_ / "d.json"));
    const CsvTable curve(readFile(dir_ / "curve.csv"));
    for (std::size_t i = 0; i < curve.rows(); ++i) {
      got.structuralError.push_back(curve.number(i, "error"));
    }
    return got;
  }
  fs::path dir_;
};

// Three exact points, then eleven by least squares and by minimax, the starts searched for
// each: least squares has the smaller root mean square structural error, minimax the smaller
// largest one, and all three are defect-free, the exact one within the published target.
TEST_F(SynthesiseFunction, MorePointsFittedBeatThreeExactPointsInTheirOwnMeasure) {
  const Report exact = report(with(kLogarithm, {"--points", "3"}));
  const Report squares = report(with(kLogarithm, {"--points", "11", "--fit", "least-squares"}));
  const Report minimax = report(with(kLogarithm, {"--points", "11", "--fit", "minimax"}));
  for (const Report* r : {&exact, &squares, &minimax}) {
    ASSERT_EQ(r->document["candidates"].size(), 1u);
    EXPECT_TRUE(r->document["candidates"][0]["defect"].is_null());
    ASSERT_EQ(r->structuralError.size(), 201u);
    // The largest the report gives is its curve's.
    double largest = 0;
    for (const double e : r->structuralError) largest = std::max(largest, std::fabs(e));
    EXPECT_NEAR(r->document["largest_structural_error"].get<double>(), largest, 1e-12);
  }
  EXPECT_GE(exact.document["candidates"][0]["smallest_transmission"].get<double>(), 30);
  EXPECT_LE(exact.document["largest_structural_error"].get<double>(), 2.5);
  EXPECT_LT(squares.rms(), exact.rms());
  EXPECT_LT(minimax.document["largest_structural_error"].get<double>(),
            exact.document["largest_structural_error"].get<double>());
  // Each method line says what the search made least.
  const auto method = [](const Report& r) { return r.document["method"].get<std::string>(); };
  EXPECT_NE(method(exact).find("for the smallest largest structural error"), std::string::npos);
  EXPECT_NE(method(squares).find("for the smallest root mean square structural error"),
            std::string::npos);
  EXPECT_NE(method(minimax).find("for the smallest largest structural error"), std::string::npos);
}

TEST_F(SynthesiseFunction, TheFitA0AndGroundAngleRowsRefuseWhatTheyCannotTake) {
  struct Refusal {
    std::vector<std::string> task;
    std::vector<std::string> options;
    std::string message;
  };
  const std::vector<std::string> motion = {"motion", "--pose", "0,0,0", "--pose", "1,0.5,40"};
  const Refusal refusals[] = {
      {kLogarithm, {"--fit", "best"}, "--fit wants least-squares or minimax, not \"best\""},
      {kLogarithm, {"--fit", "minimax", "--fit", "minimax"}, "--fit is given twice"},
      {motion, {"--fit", "minimax"}, "--fit is not an option of the motion task"},
      {kLogarithm, {"--a0", "1"}, "--a0 wants two numbers X,Y, not \"1\""},
      {kLogarithm, {"--a0", "1,x"}, "--a0 wants a number, not \"x\""},
      {kLogarithm, {"--ground-angle", "x"}, "--ground-angle wants a number, not \"x\""},
      {motion, {"--ground-angle", "10"}, "--ground-angle is not an option of the motion task"},
      {kLogarithm, {"--b0", "1,1"}, "--b0 is not an option of the function task"},
  };
  for (const Refusal& r : refusals) {
    const ProgramRun got = run(with(with(r.task, r.options), {"--output", "d.json"}));
    EXPECT_EQ(got.status, 64) << r.message;
    EXPECT_EQ(got.stderrText, "torvek synthesise: " + r.message + "\n");
    EXPECT_FALSE(fs::exists(dir_ / "d.json")) << r.message;
  }
}

// A0 and the ground line's direction place the same linkage elsewhere, turned whole; --fit
// picks the fit, minimax's largest error at the points no larger than least squares'.
TEST_F(SynthesiseFunction, TheFitA0AndGroundAngleRowsChangeTheDesignAsTheySay) {
  const std::vector<std::string> task =
      with(kLogarithm, {"--input-start", "300", "--output-start", "0", "--points", "5"});
  const Report here = report(task);
  const Report there = report(with(task, {"--a0", "2,-3", "--ground-angle", "35"}));
  const Report minimax = report(with(task, {"--fit", "minimax"}));
  for (const Report* r : {&here, &there, &minimax}) {
    ASSERT_EQ(r->document["candidates"].size(), 1u);
  }
  const json &p = here.document["candidates"][0], &q = there.document["candidates"][0];
  EXPECT_EQ(q["a0"], json::array({2, -3}));
  EXPECT_NEAR(directionDegrees(q["a0"], q["b0"]), 35, 1e-9);
  EXPECT_NEAR(directionDegrees(p["a0"], p["b0"]), 0, 1e-9);
  for (const char* link : {"ground", "crank", "coupler", "rocker"}) {
    EXPECT_NEAR(q["lengths"][link].get<double>(), p["lengths"][link].get<double>(), 1e-12) << link;
  }
  EXPECT_NEAR(directionDegrees(q["a0"], q["a1"]) - 35, directionDegrees(p["a0"], p["a1"]), 1e-9);
  EXPECT_NEAR(there.document["largest_structural_error"].get<double>(),
              here.document["largest_structural_error"].get<double>(), 1e-9);
  EXPECT_NE(here.document["method"].get<std::string>().find("least squares"), std::string::npos);
  EXPECT_NE(minimax.document["method"].get<std::string>().find("largest angle error made least"),
            std::string::npos);
  EXPECT_LE(minimax.document["candidates"][0]["error"].get<double>(),
            p["error"].get<double>() + 1e-9);
  EXPECT_NE(minimax.document["freudenstein"], here.document["freudenstein"]);
}

}  // namespace
}  // namespace torvek::testing
