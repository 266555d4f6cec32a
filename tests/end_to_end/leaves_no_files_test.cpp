// A whole headless session writes nothing but the snapshots and the transcript it was asked
// for: nothing else in its working directory, beside its key script or in the temporary
// directory, however the run ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/end_to_end_fixture.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

// Every file and directory below root, as paths relative to it.
std::set<std::string> listing(const fs::path& root) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    names.insert(fs::relative(entry.path(), root).string());
  }
  return names;
}

struct SessionCase {
  std::string name;
  std::string keys;
  bool outputs;  // --snapshots snapshots --transcript transcript.txt
  int status;
};

void PrintTo(const SessionCase& c, std::ostream* os) {
  *os << c.name;
}

// Four pivots of a linkage whose coupler turns all the way round.
constexpr const char* kLinkage = "2\n0,0\n1,4\n5,0\n2,4\n\n\n";

const SessionCase kSessions[] = {
    {"quit", std::string(kLinkage) + "90\n30\n\nx\n\nq", true, 0},
    {"fatal_stop", std::string(kLinkage) + "1e30\n1e-30\nx", true, 1},
    {"break", "2\n0,0\n1{CTRL+C}x", true, 2},
    {"keys_run_out", "2\n0,0\n", true, 3},
    {"quit_without_outputs", std::string(kLinkage) + "90\n30\n\nx\n\nq", false, 0},
    {"fatal_stop_without_outputs", std::string(kLinkage) + "1e30\n1e-30\nx", false, 1},
};

class LeavesNoFiles : public EndToEndTest, public ::testing::WithParamInterface<SessionCase> {
 protected:
  void SetUp() override {
    root_ = directory();
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "input");
    fs::create_directories(root_ / "tmp");
    // The program inherits the test's environment, so its temporary directory is watched too.
    const char* previous = std::getenv("TMPDIR");
    hadTmpdir_ = previous != nullptr;
    if (hadTmpdir_) previousTmpdir_ = previous;
    ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
  }
  void TearDown() override {
    if (hadTmpdir_) {
      ::setenv("TMPDIR", previousTmpdir_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    EndToEndTest::TearDown();
  }

  fs::path root_;
  std::string previousTmpdir_;
  bool hadTmpdir_ = false;
};

TEST_P(LeavesNoFiles, OnlyTheSnapshotsAndTheTranscriptAskedFor) {
  const SessionCase& c = GetParam();
  const fs::path keys = root_ / "input" / "keys.txt";
  std::ofstream(keys, std::ios::binary) << c.keys;
  ASSERT_TRUE(listing(root_ / "work").empty());

  std::vector<std::string> arguments = {"--headless", "--keys", keys.string()};
  if (c.outputs) {
    arguments.insert(arguments.end(),
                     {"--snapshots", "snapshots", "--transcript", "transcript.txt"});
  }
  const ProgramRun run = runArguments(root_ / "work", arguments);
  ASSERT_EQ(run.status, c.status) << run.stderrText;

  EXPECT_EQ(listing(root_ / "input"), std::set<std::string>{"keys.txt"});
  EXPECT_TRUE(listing(root_ / "tmp").empty());

  std::set<std::string> expected;
  if (c.outputs) {
    // One text and one picture for every keyboard wait, numbered from 1 without a gap.
    ASSERT_FALSE(run.snapshots.empty());
    expected = {"snapshots", "transcript.txt"};
    for (std::size_t i = 1; i <= run.snapshots.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "snapshots/%04zu", i);
      expected.insert(std::string(name) + ".txt");
      expected.insert(std::string(name) + ".png");
    }
    EXPECT_FALSE(readFile(root_ / "work" / "transcript.txt").empty());
  }
  EXPECT_EQ(listing(root_ / "work"), expected);
}

INSTANTIATE_TEST_SUITE_P(Sessions, LeavesNoFiles, ::testing::ValuesIn(kSessions),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace torvek::testing
