// `torvek synthesise` reading its targets: --points-file and --poses read at most what a list
// of targets can be, so a device or a huge file is refused at once with status 64; a refusal
// quotes only the start of a long value; targets and designs outside the numbers `torvek
// analyse` works in are refused rather than saved as files it cannot open.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;
using ProgramRun = Run;

class SynthesiseInputFiles : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = freshDirectory("synthesise-input-files"); }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  ProgramRun run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "synthesise");
    arguments.insert(arguments.end(), {"--output", "out.csv"});
    return runArguments(dir_, arguments);
  }
  fs::path dir_;
};

// A refusal as the user sees it: status 64, one short line, nothing written.
void expectShortRefusal(const ProgramRun& r, const std::string& says, const fs::path& output) {
  EXPECT_EQ(r.status, 64) << r.stderrText.substr(0, 300);
  EXPECT_NE(r.stderrText.find(says), std::string::npos) << r.stderrText.substr(0, 300);
  EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1);
  EXPECT_LT(r.stderrText.size(), 200u) << r.stderrText.substr(0, 300);
  EXPECT_FALSE(fs::exists(output));
}

TEST_F(SynthesiseInputFiles, EndlessOrHugeFilesAreRefusedUnreadPastTheBound) {
  const std::string line(3u << 20, '1');
  write("long-line.csv", "x,y\n" + line + ",2\n");
  std::string rows = "x,y\n";
  while (rows.size() <= (1u << 20)) rows += "1.25,2.5\n";
  write("many-rows.csv", rows);
  write("long-poses.csv", "0,0,0\n1,0,10\n" + line + ",0,0\n");
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"path", "--points-file", "/dev/zero"}, "/dev/zero is larger than 1024 kB"},
      {{"motion", "--poses", "/dev/zero"}, "/dev/zero is larger than 1024 kB"},
      {{"path", "--points-file", "long-line.csv"}, "long-line.csv is larger than 1024 kB"},
      {{"path", "--points-file", "many-rows.csv"}, "many-rows.csv is larger than 1024 kB"},
      {{"motion", "--poses", "long-poses.csv"}, "long-poses.csv is larger than 1024 kB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[2]);
    expectShortRefusal(run(c.arguments), c.says, dir_ / "out.csv");
  }
}

TEST_F(SynthesiseInputFiles, ALongBadValueIsQuotedByItsStartOnly) {
  const std::string digits(100000, '7');
  write("bad-row.csv", "x,y\n0,0\n1,1\n" + digits + "x,2\n");
  write("bad-pose.csv", "0,0,0\n1,0,10\n2,1," + digits + "\n");
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"path", "--points-file", "bad-row.csv"}, "bad-row.csv:4: --points-file wants a number"},
      {{"motion", "--poses", "bad-pose.csv"}, "bad-pose.csv:3: --poses \"777"},
      {{"path", "--point", "0,0", "--point", "1,1", "--point", digits + "q,1"},
       "--point wants a number, not \"777"},
      {{"path", "--point", "0,0", "--point", "1,1", "--point", "1," + digits + ",3,4"},
       "--point wants X,Y or X,Y,DEG, not \"1,777"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const ProgramRun r = run(c.arguments);
    expectShortRefusal(r, c.says, dir_ / "out.csv");
    EXPECT_NE(r.stderrText.find("...\""), std::string::npos) << r.stderrText.substr(0, 300);
  }
}

TEST_F(SynthesiseInputFiles, AShortBadValueIsStillQuotedWhole) {
  write("typo.csv", "x,y\n0,0\n1,1\n2,1.5.0\n");
  const ProgramRun r = run({"path", "--points-file", "typo.csv"});
  expectShortRefusal(r, "typo.csv:4: --points-file wants a number, not \"1.5.0\"",
                     dir_ / "out.csv");
}

TEST_F(SynthesiseInputFiles, TargetsOutsideTheAnalysisNumbersAreRefusedNamingTheOption) {
  write("far.csv", "x,y\n0,0\n1,1\n2,-1e101\n");
  write("turned.csv", "0,0,0\n1,0,1e308\n");
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"motion", "--pose", "0,0,0", "--pose", "1e101,0,10", "--save-dir", "saved"},
       "out of range: --pose 2 at (1e+101, 0) has a coordinate larger than 1e+100"},
      {{"motion", "--pose", "0,0,0", "--pose", "1,0,10", "--a1", "0,-1e200"},
       "out of range: --a1 at (0, -1e+200) has a coordinate larger than 1e+100"},
      {{"path", "--points-file", "far.csv"},
       "out of range: --points-file 3 at (2, -1e+101) has a coordinate larger than 1e+100"},
      {{"motion", "--pose", "0,0,1e308", "--pose", "1,0,10", "--pose", "2,1,20"},
       "--pose 1 angle 1e+308 is out of range: larger than 1e+06"},
      {{"motion", "--poses", "turned.csv"}, "--poses 2 angle 1e+308 is out of range"},
      {{"path", "--point", "0,0", "--point", "1,1,-1e9", "--point", "2,0"},
       "--point 2 crank -1e+09 is out of range: larger than 1e+06"},
      {{"function", "--pair", "1,2", "--pair", "3,1e300", "--pair", "5,6"},
       "--pair 2 follower 1e+300 is out of range"},
      {{"function", "--function", "x", "--x", "1,2", "--input-range", "60", "--output-range", "60",
        "--input-start", "1e7"},
       "--input-start 1e+07 is out of range: larger than 1e+06"},
      {{"function", "--function", "x", "--x", "1,2", "--input-range", "60", "--output-range", "60",
        "--ground-length", "1e150"},
       "--ground-length 1e+150 is out of range: larger than 1e+100"},
      // Targets in range whose every design reaches past it.
      {{"motion", "--pose", "0,0,0", "--pose", "9e99,9e99,90", "--a1", "9e99,0", "--b1", "-9e99,0"},
       "no design can be analysed: out of range: B0 at (0, 1.8e+100) has a coordinate larger"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    expectShortRefusal(run(c.arguments), c.says, dir_ / "out.csv");
    EXPECT_FALSE(fs::exists(dir_ / "saved"));
  }
  // Angles of many turns are still angles, up to the bound.
  const ProgramRun past = run({"motion", "--pose", "0,0,720", "--pose", "1,0,1000001"});
  EXPECT_NE(past.stderrText.find("--pose 2 angle 1000001 is out of range"), std::string::npos)
      << past.stderrText;
  const ProgramRun at = run({"motion", "--pose", "0,0,720", "--pose", "1,0,1e6"});
  EXPECT_EQ(at.stderrText.find("out of range"), std::string::npos) << at.stderrText;
}

TEST_F(SynthesiseInputFiles, EveryDesignSavedNearTheLimitOpensInTheAnalysis) {
  const ProgramRun r = run({"motion", "--pose", "0,0,0", "--pose", "9e99,0,10", "--pose",
                            "9e99,9e99,20", "--save-dir", "saved"});
  ASSERT_EQ(r.status, 0) << r.stderrText;
  int opened = 0;
  for (const auto& entry : fs::directory_iterator(dir_ / "saved")) {
    const ProgramRun a = runArguments(
        dir_, {"analyse", entry.path().string(), "--format", "csv", "--output", "motion.csv"});
    EXPECT_EQ(a.status, 0) << entry.path() << ": " << a.stderrText;
    fs::remove(dir_ / "motion.csv");
    ++opened;
  }
  EXPECT_GE(opened, 1);
}

}  // namespace
}  // namespace torvek::testing
