// The one output plan of every mode, as a user meets it: an output that is the file standard
// input reads from, or another output by another name (hard link, dangling link), is refused
// with 64 before anything is written; nothing is truncated until every output has passed; a
// closed standard output is 73; a FIFO without a reader is refused at once instead of blocking;
// and every output written over a longer file already there is exactly the new output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/end_to_end_fixture.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

// A linkage whose coupler turns fully: 37 positions.
const std::string kLinkage = " --a0 0,0 --a1 0,3 --b0 4,0 --b1 1,3";

int lines(const std::string& text) {
  int n = 0;
  for (char ch : text) n += ch == '\n';
  return n;
}

void write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Old lines, longer than any of the outputs below, to be written over.
std::string longerOldFile() {
  std::string text;
  for (int i = 0; i < 40000; ++i)
    text += "an old line that the new output must not keep " + std::to_string(i) + "\n";
  return text;
}

class OutputPlanTest : public EndToEndTest {
 protected:
  std::string script() const {
    return readFile(fs::path(TORVEK_SOURCE_DIR) / "docs/manual/chebyshev.keys");
  }
};

TEST_F(OutputPlanTest, AnOutputOnTheFileStandardInputReadsIsRefusedAndTheFileKept) {
  const fs::path dir = directory();
  const std::string keys = script();
  struct Case {
    const char* what;
    std::string command;
  };
  const std::vector<Case> cases = {
      {"--record", "\"$1\" --headless --keys - --record c.keys < c.keys"},
      {"--transcript", "\"$1\" --headless --keys - --transcript /dev/stdin < c.keys"},
      {"--csv", "\"$1\" --headless --keys - --csv /proc/self/fd/0 < c.keys"},
      // Read or not, standard input is never written over.
      {"--csv", "\"$1\" --headless --keys k.keys --csv /dev/stdin < c.keys"},
      {"--output", "\"$1\" analyse" + kLinkage + " --output /dev/stdin < c.keys"},
      {"--facts", "\"$1\" analyse" + kLinkage + " --facts c.keys < c.keys >/dev/null"},
  };
  for (const Case& c : cases) {
    write(dir / "c.keys", keys);
    write(dir / "k.keys", keys);
    const ProgramRun r = runShell(dir, c.command);
    EXPECT_EQ(r.status, 64) << c.command << "\n" << r.stderrText;
    EXPECT_EQ(lines(r.stderrText), 1) << r.stderrText;
    EXPECT_NE(r.stderrText.find("standard input"), std::string::npos) << r.stderrText;
    EXPECT_NE(r.stderrText.find(c.what), std::string::npos) << r.stderrText;
    EXPECT_EQ(readFile(dir / "c.keys"), keys) << c.command;
  }
}

TEST_F(OutputPlanTest, AnalyseRefusesOneFileByAnotherNameAndTouchesNothing) {
  const fs::path dir = directory();
  struct Case {
    const char* setUp;
    const char* outputs;
  };
  const std::vector<Case> cases = {
      {"ln h1.csv h2.csv", "--output h1.csv --facts h2.csv"},
      {"ln -s h1.csv h2.csv", "--output h1.csv --facts h2.csv"},
      {"ln -s new.csv h2.csv", "--output new.csv --facts h2.csv"},  // a link to nowhere
      {"mkdir -p d && ln -s ../new.svg d/p.svg", "--plot new.svg --charts d/p.svg"},
      {"true", "--output h1.csv --facts ./h1.csv"},
      {"true", "--facts h1.csv > h1.csv"},  // the same file as standard output
  };
  for (const Case& c : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    write(dir / "h1.csv", "precious\n");
    const ProgramRun r =
        runShell(dir, std::string(c.setUp) + " && \"$1\" analyse" + kLinkage + " " + c.outputs);
    EXPECT_EQ(r.status, 64) << c.setUp << "; " << c.outputs << "\n" << r.stderrText;
    EXPECT_EQ(lines(r.stderrText), 1) << r.stderrText;
    EXPECT_NE(r.stderrText.find("name the same file"), std::string::npos) << r.stderrText;
    if (std::string(c.outputs).find('>') == std::string::npos) {
      EXPECT_EQ(readFile(dir / "h1.csv"), "precious\n") << c.outputs;
    }
    EXPECT_FALSE(fs::exists(dir / "new.csv")) << c.outputs;
    EXPECT_FALSE(fs::exists(dir / "new.svg")) << c.outputs;
  }
}

TEST_F(OutputPlanTest, AnalyseTruncatesNothingUntilEveryOutputHasPassed) {
  const fs::path dir = directory();
  write(dir / "keep.csv", "precious\n");
  write(dir / "facts.csv", "precious facts\n");
  const ProgramRun r = runShell(dir, "\"$1\" analyse" + kLinkage +
                                         " --output keep.csv --facts facts.csv --plot "
                                         "/nonexistent/d/p.svg");
  EXPECT_EQ(r.status, 73) << r.stderrText;
  EXPECT_EQ(lines(r.stderrText), 1) << r.stderrText;
  EXPECT_NE(r.stderrText.find("/nonexistent/d/p.svg"), std::string::npos) << r.stderrText;
  EXPECT_EQ(readFile(dir / "keep.csv"), "precious\n");
  EXPECT_EQ(readFile(dir / "facts.csv"), "precious facts\n");
}

TEST_F(OutputPlanTest, AClosedOrFullStandardOutputIs73InOneLine) {
  const fs::path dir = directory();
  for (const char* redirect : {">&-", ">/dev/full"}) {
    const ProgramRun r = runShell(dir, "\"$1\" analyse" + kLinkage + " --format csv " + redirect);
    EXPECT_EQ(r.status, 73) << redirect << ": " << r.stderrText;
    EXPECT_EQ(lines(r.stderrText), 1) << r.stderrText;
    EXPECT_NE(r.stderrText.find("standard output"), std::string::npos) << r.stderrText;
  }
  // With the rows in a file, standard output is not an output: closed, it does not matter.
  const ProgramRun r = runShell(dir, "\"$1\" analyse" + kLinkage + " --output rows.csv >&-");
  EXPECT_EQ(r.status, 0) << r.stderrText;
  EXPECT_EQ(lines(readFile(dir / "rows.csv")), 38);
}

TEST_F(OutputPlanTest, OneDeviceForTwoOutputsIsOneRuleInBothModes) {
  const fs::path dir = directory();
  write(dir / "k.keys", script());
  const ProgramRun interactive =
      runShell(dir, "\"$1\" --headless --keys k.keys --csv /dev/null --transcript /dev/null");
  EXPECT_EQ(interactive.status, 0) << interactive.stderrText;
  const ProgramRun analyse =
      runShell(dir, "\"$1\" analyse" + kLinkage + " --output /dev/null --facts /dev/null");
  EXPECT_EQ(analyse.status, 0) << analyse.stderrText;
}

// A FIFO that nothing reads would hold the program before anything runs, deaf to the signals
// that end it; one with a reader is written as any file.
TEST_F(OutputPlanTest, AFifoWithoutAReaderIsRefusedAtOnceAndOneWithAReaderWritten) {
  const fs::path dir = directory();
  write(dir / "k.keys", script());
  ASSERT_EQ(::mkfifo((dir / "ff").c_str(), 0600), 0);
  for (const std::string& command :
       {std::string("\"$1\" --headless --keys k.keys --csv ff"),
        "\"$1\" analyse" + kLinkage + " --output ff", "\"$1\" analyse" + kLinkage + " --plot ff"}) {
    const ProgramRun r = runShell(dir, "exec timeout -s KILL 10 " + command);
    EXPECT_EQ(r.status, 64) << command << ": " << r.stderrText;
    EXPECT_EQ(lines(r.stderrText), 1) << r.stderrText;
    EXPECT_NE(r.stderrText.find("no program reads"), std::string::npos) << r.stderrText;
  }
  // A stop signal while the key script's open waits for a writer ends the program as the signal.
  ASSERT_EQ(::mkfifo((dir / "kf").c_str(), 0600), 0);
  const ProgramRun stopped = runShell(
      dir, "\"$1\" --keys kf --transcript t.txt & pid=$!; sleep 0.3; kill -TERM $pid; wait $pid");
  EXPECT_EQ(stopped.status, 143) << stopped.stderrText;
  EXPECT_FALSE(fs::exists(dir / "t.txt"));
  const ProgramRun read = runShell(dir, "cat ff > got.csv & sleep 0.2; \"$1\" analyse" + kLinkage +
                                            " --output ff; status=$?; wait; \"$1\" analyse" +
                                            kLinkage + " --output direct.csv; exit $status");
  EXPECT_EQ(read.status, 0) << read.stderrText;
  EXPECT_EQ(readFile(dir / "got.csv"), readFile(dir / "direct.csv"));
  EXPECT_EQ(lines(readFile(dir / "got.csv")), 38);
}

// Each output is written over a longer file already there, and is afterwards exactly what a
// run into a fresh folder writes.
TEST_F(OutputPlanTest, EveryOutputWrittenOverALongerFileIsExactlyTheNewOutput) {
  const fs::path fresh = directory();
  const fs::path old = directory();
  const std::string keys = script();
  const std::vector<std::string> files = {"t.txt", "c.csv", "r.keys", "o.csv", "f.csv", "p.svg",
                                          "g.svg", "x.dxf", "d.csv",  "s.svg", "b.dxf"};
  const std::string commands =
      "\"$1\" --headless --keys k.keys --transcript t.txt --csv c.csv --record r.keys && "
      "\"$1\" analyse" +
      kLinkage +
      " --output o.csv --facts f.csv --plot p.svg --charts g.svg --dxf x.dxf && \"$1\""
      " synthesise motion"
      " --pose 2,3,30.9637565320735 --pose 1.01169472159003,2.83411001308527,11.4965408933344"
      " --pose 0.269407489428996,1.35441432040406,8.89236520448505 --a1 1,1 --b1 3.5,2.5"
      " --format csv --output d.csv --plot s.svg --dxf b.dxf";
  for (const fs::path& dir : {fresh, old}) {
    write(dir / "k.keys", keys);
    if (dir == old) {
      for (const std::string& name : files) write(dir / name, longerOldFile());
    }
    const ProgramRun r = runShell(dir, commands);
    ASSERT_EQ(r.status, 0) << r.stderrText;
  }
  for (const std::string& name : files) {
    const std::string written = readFile(fresh / name);
    EXPECT_GT(written.size(), 0u) << name;
    EXPECT_LT(written.size(), longerOldFile().size()) << name;
    EXPECT_EQ(readFile(old / name), written) << name;
  }
}

}  // namespace
}  // namespace torvek::testing
