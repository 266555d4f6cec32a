// `torvek synthesise` as a process: designs written as CSV, JSON, a plot and linkage files that
// `torvek analyse` opens at the first pose; bad tasks refused with one line and status 64; no
// candidate is status 65; Ctrl+C ends a search with the best found; outputs checked first.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/csv_reader.h"
#include "support/run_program.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;
using ProgramRun = Run;

// Three poses of the coupler of A0 (0,0), A1 (1,1), B0 (4,0), B1 (3.5,2.5) with P1 (2,3), at
// crank rotations 0, 70 and 140 degrees (as `torvek analyse` gives them).
const std::vector<std::string> kThreePoses = {
    "--pose", "2,3,30.9637565320735",
    "--pose", "1.01169472159003,2.83411001308527,11.4965408933344",
    "--pose", "0.269407489428996,1.35441432040406,8.89236520448505"};

// Takes the first list by value and returns the longer copy, so the shared constants stay as they
// are and calls can be nested: with(with({"motion"}, poses), options) gives the task, then the
// poses, then the options.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class SynthesiseCommand : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = freshDirectory("synthesise"); }
  // After a failure the folder stays, with the outputs the program wrote.
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  // Puts "synthesise" in front of the arguments; tests that need another command or spelling call
  // runArguments themselves.
  ProgramRun run(const std::vector<std::string>& arguments) {
    return runArguments(dir_, with({"synthesise"}, arguments));
  }
  fs::path dir_;
};

// Three positions of a moving point lie on one circle, whose centre is the fixed pivot. With A1
// and B1 given, the three poses therefore leave one linkage, and its pivots must come out at A0
// (0,0) and B0 (4,0).
TEST_F(SynthesiseCommand, ThreePosesGiveTheLinkageBackAsCsvAndAsAFileThatAnalyseOpens) {
  const ProgramRun r = run(with(with({"motion"}, kThreePoses),
                                {"--a1", "1,1", "--b1", "3.5,2.5", "--format", "csv", "--output",
                                 "designs.csv", "--save-dir", "saved", "--plot", "plot.svg"}));
  ASSERT_EQ(r.status, 0) << r.stderrText;
  const CsvTable table(readFile(dir_ / "designs.csv"));
  ASSERT_EQ(table.rows(), 1u);
  EXPECT_NEAR(table.number(0, "a0x"), 0, 1e-9);
  EXPECT_NEAR(table.number(0, "a0y"), 0, 1e-9);
  EXPECT_NEAR(table.number(0, "b0x"), 4, 1e-9);
  EXPECT_NEAR(table.number(0, "b0y"), 0, 1e-9);
  EXPECT_EQ(table.text(0, "defect"), "");
  EXPECT_EQ(table.text(0, "turns_fully"), "yes");
  // The links are crank 1.414, coupler 2.915, rocker 2.550 and ground 4. Shortest plus longest is
  // 5.414, less than the 5.465 of the other two, and the shortest is the crank, so it turns fully
  // while the rocker swings.
  EXPECT_EQ(table.text(0, "grashof"), "crank-rocker");
  EXPECT_LE(table.number(0, "error"), 1e-9);
  // The plot draws the candidate and the targets.
  const std::string svg = readFile(dir_ / "plot.svg");
  EXPECT_NE(svg.find("id=\"candidate-1\""), std::string::npos);
  EXPECT_NE(svg.find("id=\"targets\""), std::string::npos);
  // The saved linkage opens in the analysis at the first pose and runs to the last.
  ASSERT_TRUE(fs::exists(dir_ / "saved" / "001.json"));
  const ProgramRun a = runArguments(
      dir_, {"analyse", "saved/001.json", "--format", "csv", "--output", "motion.csv"});
  ASSERT_EQ(a.status, 0) << a.stderrText;
  // The first row must show P1 at the first pose and the last row at the third; how many rows lie
  // between is left open.
  const CsvTable motion(readFile(dir_ / "motion.csv"));
  ASSERT_GE(motion.rows(), 2u);
  EXPECT_NEAR(motion.number(0, "px"), 2, 1e-9);
  EXPECT_NEAR(motion.number(0, "py"), 3, 1e-9);
  const std::size_t last = motion.rows() - 1;
  EXPECT_NEAR(motion.number(last, "px"), 0.269407489428996, 1e-9);
  EXPECT_NEAR(motion.number(last, "py"), 1.35441432040406, 1e-9);
  // The file keeps the task's poses: designed again from it, the same linkage comes back.
  const ProgramRun again = run({"motion", "--poses", "saved/001.json", "--a1", "1,1", "--b1",
                                "3.5,2.5", "--format", "csv", "--output", "again.csv"});
  ASSERT_EQ(again.status, 0) << again.stderrText;
  // The comparison is byte for byte, so the poses must come back from the saved file exactly
  // enough to print the same digits. A1 and B1 are given again on the command line.
  EXPECT_EQ(readFile(dir_ / "again.csv"), readFile(dir_ / "designs.csv"));
}

TEST_F(SynthesiseCommand, JsonAndTheBritishAndAmericanNamesGiveOneAnswer) {
  // The crank and rocker directions of the linkage above at three positions.
  const std::vector<std::string> pairs = {
      "--pair", "45,101.30993247402",    "--pair",          "115,133.059303857104",
      "--pair", "-175,172.621570840807", "--ground-length", "4"};
  // The crank directions 45, 115 and -175 degrees are 45 plus the rotations 0, 70 and 140. Angles
  // alone fix only the ratios of the links; --ground-length 4 sets their size.
  const ProgramRun r =
      run(with(with({"function"}, pairs), {"--format", "json", "--output", "f.json"}));
  ASSERT_EQ(r.status, 0) << r.stderrText;
  // Goes round run(), which would put the British spelling in front.
  const ProgramRun american = runArguments(dir_, with(with({"synthesize", "function"}, pairs),
                                                      {"--format", "json", "--output", "g.json"}));
  ASSERT_EQ(american.status, 0) << american.stderrText;
  const std::string json = readFile(dir_ / "f.json");
  // Equal bytes also mean that the output may not contain the command's spelling, the file's name
  // or a running time.
  EXPECT_EQ(json, readFile(dir_ / "g.json"));
  EXPECT_NE(json.find("\"task\": \"function\""), std::string::npos);
  EXPECT_NE(json.find("\"candidates\": ["), std::string::npos);
  EXPECT_NE(json.find("\"freudenstein\": ["), std::string::npos);
  // Its link lengths: crank sqrt(2), coupler sqrt(8.5), rocker sqrt(6.5).
  EXPECT_NE(json.find("\"crank\": 1.41421356237"), std::string::npos) << json;
}

// The number after `key` in a JSON text (the first one, or the n-th of an array after it).
double jsonNumberAfter(const std::string& json, const std::string& key, int nth = 0) {
  std::size_t at = json.find("\"" + key + "\": ");
  if (at == std::string::npos) return NAN;
  at += key.size() + 4;
  if (json[at] == '[') ++at;
  for (int i = 0; i < nth; ++i) at = json.find(", ", at) + 2;
  return std::strtod(json.c_str() + at, nullptr);
}

TEST_F(SynthesiseCommand, FreudensteinsConstantsAreTheRatiosOfTheLinksTheOutputsDefine) {
  const ProgramRun r =
      run({"function", "--function", "log10(x)", "--x", "1,10", "--input-start", "30",
           "--input-range", "90", "--output-start", "240", "--output-range", "90",
           "--ground-length", "2", "--format", "json", "--output", "f.json"});
  ASSERT_EQ(r.status, 0) << r.stderrText;
  const std::string json = readFile(dir_ / "f.json");
  const double k1 = jsonNumberAfter(json, "freudenstein", 0);
  const double k2 = jsonNumberAfter(json, "freudenstein", 1);
  const double k3 = jsonNumberAfter(json, "freudenstein", 2);
  const double d = jsonNumberAfter(json, "ground"), a = jsonNumberAfter(json, "crank");
  const double b = jsonNumberAfter(json, "coupler"), c = jsonNumberAfter(json, "rocker");
  EXPECT_NEAR(d, 2, 1e-12);
  // K1 = d/c, K2 = d/a (signed: a negative one is a link pointing the other way), and
  // K3 = (a^2 - b^2 + c^2 + d^2) / (2ac) with those signs.
  EXPECT_NEAR(std::fabs(k1), d / c, 1e-9);
  EXPECT_NEAR(std::fabs(k2), d / a, 1e-9);
  const double sa = d / k2, sc = d / k1;
  EXPECT_NEAR(k3, (sa * sa - b * b + sc * sc + d * d) / (2 * sa * sc), 1e-9);
  EXPECT_NE(json.find("\"freudenstein_definition\": \"cos(IN - OUT) = -K1 cos IN + K2 cos OUT + "
                      "K3, with K1 = d/c, K2 = d/a"),
            std::string::npos);
  // The table says the same under its line of constants.
  const ProgramRun table =
      run({"function", "--function", "log10(x)", "--x", "1,10", "--input-start", "30",
           "--input-range", "90", "--output-start", "240", "--output-range", "90", "--format",
           "table", "--output", "f.txt"});
  ASSERT_EQ(table.status, 0) << table.stderrText;
  const std::string text = readFile(dir_ / "f.txt");
  const std::size_t line = text.find("Freudenstein: K1 ");
  ASSERT_NE(line, std::string::npos) << text;
  EXPECT_EQ(text.find("\n  (cos(IN - OUT) = -K1 cos IN + K2 cos OUT + K3, with K1 = d/c", line),
            text.find('\n', line));
}

TEST_F(SynthesiseCommand, BadTasksAreOneLineAndStatus64AndLeaveNoOutput) {
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{}, "give the task"},
      {{"dance"}, "motion, function or path"},
      {{"motion", "--pose", "0,0,0"}, "needs 2 or more poses"},
      {{"motion", "--pose", "0,0,0", "--pose", "0,0,0", "--a1", "1,0", "--b1", "2,0"}, "coincide"},
      {{"motion", "--pose", "nan,0,0", "--pose", "1,0,0"}, "not a finite number"},
      {{"motion", "--pose", "0,0", "--pose", "1,0,0"}, "X,Y,DEG"},
      {{"motion", "--point", "0,0"}, "not an option of the motion task"},
      {{"function", "--function", "log10(x", "--x", "1,2", "--input-range", "60", "--output-range",
        "60"},
       "does not parse"},
      {{"function", "--function", "sqrt(x)", "--x", "-1,1", "--input-range", "60", "--output-range",
        "60"},
       "not defined"},
      {{"function", "--function", "x", "--x", "1,2", "--input-range", "0", "--output-range", "60"},
       "input range is zero"},
      {{"function", "--function", "x", "--x", "1,2"}, "needs --input-range"},
      {{"function", "--pair", "1,2", "--pair", "3,4"}, "at least 3"},
      {{"path", "--point", "0,0", "--point", "1,1"}, "at least 3"},
      {{"path", "--point", "0,0", "--point", "1,1", "--point", "inf,1"}, "not a finite number"},
      {{"path", "--point", "0,0", "--point", "1,1", "--point", "2,0", "--time", "0"}, "--time"},
      {{"path", "--points-file", "missing.csv"}, "cannot read"},
      {{"path", "--point", "0,0", "--point", "1,1", "--point", "2,0", "--b0", "1,0",
        "--ground-angle", "10"},
       "give --b0 or --ground-angle, not both"},
      {{"path", "--point", "0,0", "--point", "1,1", "--point", "2,0", "--crank-angles", "absolute"},
       "need the crank's angle with every point"},
      {{"path", "--point", "0,0", "--point", "1,1", "--point", "2,0", "--point", "0,0"},
       "points 1 and 4 coincide (a closed path's last point may repeat the first with --closed)"},
      {{"path", "--point", "0,0,0", "--point", "1,1,90", "--point", "2,0,180", "--point", "0,0,300",
        "--closed"},
       "repeats the first, so the crank turns a whole turn to it"},
  };
  for (const Case& c : cases) {
    const ProgramRun r = run(with(c.arguments, {"--output", "out.csv"}));
    EXPECT_EQ(r.status, 64) << c.says;
    EXPECT_NE(r.stderrText.find(c.says), std::string::npos) << r.stderrText;
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    EXPECT_FALSE(fs::exists(dir_ / "out.csv")) << c.says;
  }
}

// No --a1 or --b1 is given: five poses leave only a finite number of possible pivots, which the
// program has to find itself.
TEST_F(SynthesiseCommand, NoCandidateIsStatus65AndSaysWhatWasTried) {
  // Five poses whose Burmester points make one four-bar, which meets them out of order.
  const std::vector<std::string> poses = {"motion",  "--pose", "0,0,0",  "--pose",
                                          "2,1,30",  "--pose", "3,3,75", "--pose",
                                          "2,4,110", "--pose", "0,4,150"};
  const ProgramRun r = run(with(poses, {"--output", "out.csv"}));
  EXPECT_EQ(r.status, 65) << r.stderrText;
  EXPECT_NE(r.stderrText.find("no candidate"), std::string::npos) << r.stderrText;
  EXPECT_NE(r.stderrText.find("Burmester"), std::string::npos) << r.stderrText;
  // The counts show that a design was found and then rejected for its defect, which differs from
  // finding none.
  EXPECT_NE(r.stderrText.find("1 design tried, 1 with a defect"), std::string::npos)
      << r.stderrText;
  EXPECT_FALSE(fs::exists(dir_ / "out.csv"));
  // Shown when asked for, marked.
  const ProgramRun shown =
      run(with(poses, {"--keep-defective", "--format", "csv", "--output", "out.csv"}));
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  const CsvTable table(readFile(dir_ / "out.csv"));
  // The same single design now comes out with status 0, and its defect column is filled, where a
  // sound design leaves it empty.
  ASSERT_EQ(table.rows(), 1u);
  EXPECT_NE(table.text(0, "defect"), "");
}

TEST_F(SynthesiseCommand, CtrlCEndsTheSearchAndReportsTheBestFound) {
  // Five untimed points have a continuum of exact designs: asked for a thousand, the search
  // would run its whole budget (it ends by itself only when no new design comes).
  const auto start = std::chrono::steady_clock::now();
  const ProgramRun r =
      runShell(dir_,
               "\"$1\" synthesise path --time 60 --threads 2 --keep 1000 --point 0,0 "
               "--point 1,0.2 --point 2,0.1 --point 2.5,1 --point 1.5,1.6 "
               "--format csv --output out.csv & "
               "pid=$!; sleep 1; kill -INT $pid; wait $pid; echo \"status $?\" >&2");
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(took, 20);
  EXPECT_NE(r.stderrText.find("status 130"), std::string::npos) << r.stderrText;
  EXPECT_NE(r.stderrText.find("stopped by Ctrl+C"), std::string::npos) << r.stderrText;
  const CsvTable table(readFile(dir_ / "out.csv"));
  EXPECT_GE(table.rows(), 1u);
}

TEST_F(SynthesiseCommand, AnOutputThatCannotBeWrittenIsRefusedBeforeTheWork) {
  // The task itself is the one that succeeds in the first test, so the status 73 can come only
  // from the missing folder.
  const ProgramRun r =
      run(with(with({"motion"}, kThreePoses),
               {"--a1", "1,1", "--b1", "3.5,2.5", "--output", "no/such/folder/x.csv"}));
  EXPECT_EQ(r.status, 73) << r.stderrText;
  // x.csv and ./x.csv are one file spelled in two ways, so comparing the two arguments as text
  // would not notice the clash. It counts as a wrong command, 64, and not as an output that cannot
  // be written, 73.
  const ProgramRun same =
      run(with(with({"motion"}, kThreePoses),
               {"--a1", "1,1", "--b1", "3.5,2.5", "--output", "x.csv", "--plot", "./x.csv"}));
  EXPECT_EQ(same.status, 64) << same.stderrText;
}

TEST_F(SynthesiseCommand, APathInAFixedFrameWithCrankAnglesFromTheGroundLine) {
  // A published task as published: five points at crank angles 30 to 90 degrees from the
  // ground line, A0 at the origin and the ground along x, a crank-rocker with every link from 0
  // to 50; the least sum of squared errors published is 1.92e-6.
  const ProgramRun r = run({"path",
                            "--point",
                            "3,3,30",
                            "--point",
                            "2.759,3.363,45",
                            "--point",
                            "2.372,3.663,60",
                            "--point",
                            "1.890,3.862,75",
                            "--point",
                            "1.355,3.943,90",
                            "--a0",
                            "0,0",
                            "--ground-angle",
                            "0",
                            "--crank-angles",
                            "absolute",
                            "--type",
                            "crank-rocker",
                            "--length-range",
                            "0,50",
                            "--threads",
                            "4",
                            "--time",
                            "20",
                            "--format",
                            "csv",
                            "--output",
                            "designs.csv"});
  ASSERT_EQ(r.status, 0) << r.stderrText;
  const CsvTable table(readFile(dir_ / "designs.csv"));
  ASSERT_GE(table.rows(), 1u);
  double best = INFINITY;
  for (std::size_t i = 0; i < table.rows(); ++i) {
    EXPECT_EQ(table.number(i, "a0x"), 0);
    EXPECT_EQ(table.number(i, "a0y"), 0);
    EXPECT_NEAR(table.number(i, "b0y"), 0, 1e-12);
    EXPECT_GT(table.number(i, "b0x"), 0);
    EXPECT_NEAR(std::atan2(table.number(i, "a1y"), table.number(i, "a1x")) * 180 / M_PI, 30, 1e-9);
    EXPECT_EQ(table.text(i, "travel"), "0;15;30;45;60");
    EXPECT_EQ(table.text(i, "defect"), "");
    EXPECT_EQ(table.text(i, "grashof"), "crank-rocker");
    EXPECT_EQ(table.text(i, "turns_fully"), "yes");
    for (const char* link : {"ground", "crank", "coupler", "rocker"}) {
      EXPECT_LE(table.number(i, link), 50) << link;
    }
    // The sum of squared errors from the errors the design reports.
    double sum = 0;
    const std::string errors = table.text(i, "errors");
    for (std::size_t from = 0; from <= errors.size();) {
      const std::size_t end = std::min(errors.find(';', from), errors.size());
      const double e = std::stod(errors.substr(from, end - from));
      sum += e * e;
      from = end + 1;
    }
    best = std::min(best, sum);
  }
  EXPECT_LE(best, 1.92e-6);
}

}  // namespace
}  // namespace torvek::testing
