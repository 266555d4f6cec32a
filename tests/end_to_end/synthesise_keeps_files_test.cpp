// `torvek synthesise` never damages what it was asked to write: a task that ends without a
// design keeps the files that were there, and a stop signal during the work (SIGINT, SIGTERM
// and SIGHUP alike) leaves every output whole or as it was, never a hidden part file, an
// emptied file or an empty new folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

const std::string kOld = "OLD\n";

// Four poses of the coupler of A0 (0,0), A1 (1,1), B0 (4,0), B1 (3.5,2.5) with P1 (2,3): a
// search along Burmester's curves that finds designs (about 0.15 s in a release build).
const std::vector<std::string> kFourPoses = {"motion",
                                             "--pose",
                                             "2,3,30.9637565320735",
                                             "--pose",
                                             "1.71425820237674,3.14991674599113,20.4474793755661",
                                             "--pose",
                                             "1.19196260611766,2.96998093963987,13.3617004137037",
                                             "--pose",
                                             "0.692307692307692,2.46153846153846,8.34389158403311"};

// Seven timed points that no four-bar meets exactly: the search runs its whole budget.
// A search that runs to its ceiling: five untimed points have a continuum of exact designs, so
// new ones keep coming until the thousand asked for (the search would end by itself once none
// came, before the signal).
const std::vector<std::string> kLongPathSearch = {
    "path",  "--time",  "10",    "--keep",  "1000",  "--point", "0,0",    "--point",
    "1,0.2", "--point", "2,0.1", "--point", "2.5,1", "--point", "1.5,1.6"};

const std::vector<std::string> kFiles = {"o.json", "c.csv", "p.svg", "x.dxf"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class SynthesiseKeepsFiles : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = freshDirectory("synthesise-keeps"); }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  void plantOldFiles() {
    for (const std::string& name : kFiles) std::ofstream(dir_ / name) << kOld;
  }
  // Every file under the folder that is hidden or empty.
  std::vector<std::string> debris() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      const bool emptyFolder = entry.is_directory() && fs::is_empty(entry.path());
      const bool emptyFile = entry.is_regular_file() && fs::file_size(entry.path()) == 0;
      if (name.front() == '.' || emptyFolder || emptyFile) {
        found.push_back(fs::relative(entry.path(), dir_).string());
      }
    }
    return found;
  }
  fs::path dir_;
};

TEST_F(SynthesiseKeepsFiles, ATaskWithoutADesignKeepsTheFilesThatWereThere) {
  struct Case {
    const char* what;
    std::vector<std::string> task;
    int status;
  };
  const std::vector<Case> cases = {
      {"four poses whose designs all have a defect",
       {"motion", "--pose", "0,0,0", "--pose", "1,0,10", "--pose", "2,1,20", "--pose", "3,1.5,35"},
       65},
      {"five poses met out of order",
       {"motion", "--pose", "0,0,0", "--pose", "2,1,30", "--pose", "3,3,75", "--pose", "2,4,110",
        "--pose", "0,4,150"},
       65},
      {"a function whose one design has a defect",
       {"function", "--function", "x^2", "--x", "1,10", "--input-start", "30", "--input-range",
        "90", "--output-start", "240", "--output-range", "90"},
       65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plantOldFiles();
    const torvek::testing::Run r =
        runArguments(dir_, with(with({"synthesise"}, c.task),
                                {"--format", "json", "--output", "o.json", "--curves", "c.csv",
                                 "--plot", "p.svg", "--dxf", "x.dxf", "--save-dir", "d"}));
    EXPECT_EQ(r.status, c.status) << r.stderrText;
    for (const std::string& name : kFiles) EXPECT_EQ(readFile(dir_ / name), kOld) << name;
    EXPECT_FALSE(fs::exists(dir_ / "d"));
    EXPECT_EQ(debris(), std::vector<std::string>());
  }
  // A design found replaces them.
  plantOldFiles();
  const torvek::testing::Run found = runArguments(
      dir_,
      with(with({"synthesise"}, kFourPoses), {"--format", "json", "--output", "o.json", "--curves",
                                              "c.csv", "--plot", "p.svg", "--dxf", "x.dxf"}));
  ASSERT_EQ(found.status, 0) << found.stderrText;
  for (const std::string& name : kFiles) EXPECT_NE(readFile(dir_ / name), kOld) << name;
  EXPECT_EQ(readFile(dir_ / "o.json").back(), '\n');
}

// What a signalled run left: every output whole (or, for a run stopped before anything was
// found or written, as it was), together.
void expectWholeOrAsItWas(const fs::path& dir) {
  const bool written = readFile(dir / "o.json") != kOld;
  const std::string json = readFile(dir / "o.json");
  const std::string svg = readFile(dir / "p.svg");
  if (written) {
    EXPECT_EQ(json.substr(json.size() - 2), "}\n");
    EXPECT_NE(svg.find("</svg>\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "d" / "001.json"));
  } else {
    EXPECT_EQ(svg, kOld);
    EXPECT_FALSE(fs::exists(dir / "d"));
  }
}

TEST_F(SynthesiseKeepsFiles, EveryStopSignalDuringAPathSearchEndsItAsCtrlCDoes) {
  struct Case {
    int signal;
    int status;
    const char* says;
  };
  const std::vector<Case> cases = {{SIGINT, 130, "stopped by Ctrl+C"},
                                   {SIGTERM, 128 + SIGTERM, "stopped by SIGTERM"},
                                   {SIGHUP, 128 + SIGHUP, "stopped by SIGHUP"}};
  for (const Case& c : cases) {
    // At 50 ms the signal may come before the search has begun (a slow start, a loaded machine,
    // a sanitizer build): the run then ends by it with nothing written. A second in, it comes
    // during the search, which it stops as Ctrl+C does.
    for (const int milliseconds : {50, 1000}) {
      SCOPED_TRACE(std::to_string(c.signal) + " after " + std::to_string(milliseconds) + " ms");
      for (const char* name : {"o.json", "p.svg"}) std::ofstream(dir_ / name) << kOld;
      fs::remove_all(dir_ / "d");
      Process process;
      process.argv = with(with({TORVEK_BINARY, "synthesise"}, kLongPathSearch),
                          {"--threads", "2", "--format", "json", "--output", "o.json", "--plot",
                           "p.svg", "--save-dir", "d"});
      process.directory = dir_;
      process.err = (dir_ / "err.txt").string();
      const pid_t pid = startProcess(process);
      ASSERT_GT(pid, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
      ASSERT_EQ(::kill(pid, c.signal), 0);
      EXPECT_EQ(waitForExit(pid), c.status);
      const std::string err = readFile(dir_ / "err.txt");
      fs::remove(dir_ / "err.txt");
      if (milliseconds >= 1000) {
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
      }
      EXPECT_EQ(debris(), std::vector<std::string>());
      expectWholeOrAsItWas(dir_);
    }
  }
}

TEST_F(SynthesiseKeepsFiles, AStopSignalDuringATaskThatCannotBeCutShortWritesNothing) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    for (const char* name : {"o.json", "p.svg"}) std::ofstream(dir_ / name) << kOld;
    fs::remove_all(dir_ / "d");
    Process process;
    process.argv =
        with(with({TORVEK_BINARY, "synthesise"}, kFourPoses),
             {"--format", "json", "--output", "o.json", "--plot", "p.svg", "--save-dir", "d"});
    process.directory = dir_;
    const pid_t pid = startProcess(process);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    ASSERT_EQ(::kill(pid, signal), 0);
    EXPECT_EQ(waitForExit(pid), 128 + signal);
    EXPECT_EQ(debris(), std::vector<std::string>());
    expectWholeOrAsItWas(dir_);
  }
}

}  // namespace
}  // namespace torvek::testing
