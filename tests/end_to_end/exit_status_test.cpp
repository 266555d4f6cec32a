// How runs of the real program end: the quit, the exhausted key script, the break, the fatal
// stop, and the wrong options, key scripts and output paths that stop it before it starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "support/end_to_end_fixture.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

const char* const kLinkage = "0,0\n0,3\n4,0\n1,3\n";
const char* const kHitAnyKey = "Hit any key to return to system";

// Both questions no, the default range, ENTER at the pauses and the graphics prompt, a key
// after position 1 and ENTER at the continue prompt: the menu waits.
std::string toTheMenu() {
  return std::string("\n") + kLinkage + "\n\n" + "\n\n" + "\n\n" + "\n" + "k" + "\n";
}

class ExitStatus : public EndToEndTest {};

// --- Runs that start -----------------------------------------------------------------------

struct EndCase {
  const char* name;
  std::string keys;
  int status;
};

void PrintTo(const EndCase& c, std::ostream* out) {
  *out << c.name;
}

class RunEnd : public EndToEndTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RunEnd, EndsWithTheStatusOfHowItEnded) {
  const ProgramRun r = run(GetParam().keys);
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_EQ(r.stderrText, "");
  EXPECT_FALSE(r.snapshots.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RunEnd,
    ::testing::Values(
        EndCase{"quit", toTheMenu() + "Q", 0}, EndCase{"script ends at the first prompt", "", 3},
        EndCase{"script ends in a line", "\n0,", 3},
        EndCase{"script ends at a pause", std::string("\n") + kLinkage + "\n\n\n\n", 3},
        EndCase{"script ends at the position key", std::string("\n") + kLinkage + "\n\n\n\n\n\n\n",
                3},
        EndCase{"script ends at the menu", toTheMenu(), 3},
        // All pivots in one place: nothing assembles, but the run goes on.
        EndCase{"four equal pivots", "\n1,1\n1,1\n1,1\n1,1\n\n\n\n\n\n\n", 3},
        EndCase{"break", "\n1,{CTRL+C}", 2}, EndCase{"break, then a key", "\n1,{CTRL+C}x", 2},
        EndCase{"fatal stop", std::string("\n1e20,0\n0,3\n4,0\n1,3\n\n\n\n\n"), 1},
        EndCase{"fatal stop, then a key", std::string("\n1e20,0\n0,3\n4,0\n1,3\n\n\n\n\nx"), 1}));

// Ctrl+C while a line is typed: "*Break*" behind the typed text, then the key wait.
struct BreakCase {
  const char* name;
  std::string keys;
  std::string line;  // the line that ends with "*Break*"
};

void PrintTo(const BreakCase& c, std::ostream* out) {
  *out << c.name;
}

class Break : public EndToEndTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(Break, ShowsBreakAndTheKeyPromptThenEndsWithStatus2) {
  const BreakCase c = GetParam();
  const ProgramRun r = run(c.keys + "{CTRL+C}" + "x" + "more keys\n");
  EXPECT_EQ(r.status, 2);
  const std::string expected = c.line + "*Break*\n" + kHitAnyKey + "\n";
  const std::string transcript = r.transcript();
  ASSERT_GE(transcript.size(), expected.size());
  EXPECT_EQ(transcript.substr(transcript.size() - expected.size()), expected);

  // The last snapshot is the wait for the key: the break line with the prompt below it.
  const std::vector<std::string> rows = snapshotRows(r.lastSnapshot());
  std::size_t at = 0;
  while (at < rows.size() && rows[at] != c.line + "*Break*") ++at;
  ASSERT_LT(at + 1, rows.size()) << r.lastSnapshot();
  EXPECT_EQ(rows[at + 1], kHitAnyKey);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Break,
    ::testing::Values(BreakCase{"display question", "", "Enter 1 or 2 [Default=2] ? "},
                      BreakCase{"pivot, half typed", "\n1,",
                                "Enter first fixed pivot coordinates .... A0x,A0y ? 1,"},
                      BreakCase{"pause of the table", std::string("\n") + kLinkage + "\n\n\n\n",
                                "Press ENTER to continue ...? "},
                      BreakCase{"continue prompt",
                                toTheMenu().substr(0, toTheMenu().size() - 1) + "12",
                                " Press ENTER to continue ...                  ? 12"}));

TEST_F(ExitStatus, AnOverflowStopsTheRunWithItsMessageAndAddress) {
  // 1e20 fits a float, its square does not: the sweep's set-up overflows.
  const ProgramRun r = run("\n1e20,0\n0,3\n4,0\n1,3\n\n\n\n\n");
  ASSERT_EQ(r.status, 1);
  const std::regex message(
      "\nOverflow in module TORVEK   at address [0-9A-F]{4}:[0-9A-F]{4}\n\nHit any key to "
      "return to system\n$");
  EXPECT_TRUE(std::regex_search(r.transcript(), message)) << r.transcript();

  const std::vector<std::string> rows = snapshotRows(r.lastSnapshot());
  std::size_t at = 0;
  while (at < rows.size() && rows[at].rfind("Overflow in module TORVEK   at address ", 0) != 0)
    ++at;
  ASSERT_LT(at + 2, rows.size()) << r.lastSnapshot();
  EXPECT_TRUE(std::regex_match(rows[at], std::regex("Overflow in module TORVEK   at address "
                                                    "[0-9A-F]{4}:[0-9A-F]{4}")));
  EXPECT_EQ(rows[at + 1], "");
  EXPECT_EQ(rows[at + 2], kHitAnyKey);
  // The message stands on the graphics screen of the run.
  EXPECT_EQ(readIndexedPng(r.snapshotPng(r.snapshots.size())).height, 480);
}

// --- Runs that never start -----------------------------------------------------------------

// Nothing is shown or written: no snapshot, no transcript, one message on stderr.
::testing::AssertionResult nothingRan(const ProgramRun& r, const fs::path& snapshots) {
  if (!r.snapshots.empty()) {
    return ::testing::AssertionFailure() << r.snapshots.size() << " snapshots were written";
  }
  if (fs::exists(snapshots) && fs::is_directory(snapshots) && !fs::is_empty(snapshots)) {
    return ::testing::AssertionFailure() << snapshots << " is not empty";
  }
  if (fs::exists(r.directory / "transcript.txt") && fs::file_size(r.directory / "transcript.txt")) {
    return ::testing::AssertionFailure() << "a transcript was written";
  }
  if (r.stderrText.rfind("torvek: ", 0) != 0 || r.stderrText.back() != '\n' ||
      r.stderrText.find('\n') != r.stderrText.size() - 1) {
    return ::testing::AssertionFailure() << "stderr is not one message: \"" << r.stderrText << "\"";
  }
  return ::testing::AssertionSuccess();
}

struct OptionCase {
  std::vector<std::string> options;
  const char* named;  // what the message names
};

void PrintTo(const OptionCase& c, std::ostream* out) {
  for (const std::string& o : c.options) *out << o << " ";
}

class WrongOption : public EndToEndTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(WrongOption, IsRefusedWithStatus64) {
  const ProgramRun r = run(toTheMenu() + "Q", GetParam().options);
  EXPECT_EQ(r.status, 64);
  EXPECT_TRUE(nothingRan(r, r.directory / "snapshots"));
  EXPECT_NE(r.stderrText.find(GetParam().named), std::string::npos) << r.stderrText;
}

INSTANTIATE_TEST_SUITE_P(Options, WrongOption,
                         ::testing::Values(OptionCase{{"--bogus"}, "--bogus"},
                                           OptionCase{{"--surface=nowhere"}, "nowhere"},
                                           OptionCase{{"--surface", "window"}, "surface"},
                                           OptionCase{{"--scale", "x"}, "--scale"},
                                           OptionCase{{"--headless=1"}, "--headless"},
                                           OptionCase{{"--transcript"}, "--transcript"}));

struct ScriptCase {
  const char* keys;
  const char* where;  // the line and column that the message names
};

void PrintTo(const ScriptCase& c, std::ostream* out) {
  *out << c.where;
}

class WrongKeyScript : public EndToEndTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(WrongKeyScript, IsRefusedWithStatus64AndTheLineAndColumn) {
  const ProgramRun r = run(GetParam().keys);
  EXPECT_EQ(r.status, 64);
  EXPECT_TRUE(nothingRan(r, r.directory / "snapshots"));
  EXPECT_NE(r.stderrText.find(GetParam().where), std::string::npos) << r.stderrText;
}

INSTANTIATE_TEST_SUITE_P(Scripts, WrongKeyScript,
                         ::testing::Values(ScriptCase{"\n{FOO}\n", "line 2, column 1"},
                                           ScriptCase{"1,{NOPE}\n", "line 1, column 3"},
                                           ScriptCase{"# a comment\n\n0,0\n0,3{ENTER}{CTRL+X}",
                                                      "line 4, column 11"},
                                           ScriptCase{"\n{ENTER", "line 2, column 1"}));

// An output that cannot be written stops the program before anything runs.
struct OutputCase {
  const char* name;
  const char* snapshots;  // relative to the run directory, which holds the regular file "file"
  const char* transcript;
};

void PrintTo(const OutputCase& c, std::ostream* out) {
  *out << c.name;
}

class UnwritableOutput : public EndToEndTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(UnwritableOutput, IsRefusedWithStatus73) {
  const OutputCase c = GetParam();
  const fs::path dir = directory();
  std::ofstream(dir / "keys.txt") << toTheMenu() << "Q";
  std::ofstream(dir / "file") << "a regular file\n";
  const ProgramRun r = runArguments(dir, {"--headless", "--keys", "keys.txt", "--snapshots",
                                          c.snapshots, "--transcript", c.transcript});
  EXPECT_EQ(r.status, 73);
  EXPECT_TRUE(nothingRan(r, dir / c.snapshots));
  EXPECT_EQ(runArguments(dir, {"--headless", "--keys", "keys.txt"}).status, 0);  // the script
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UnwritableOutput,
    ::testing::Values(OutputCase{"snapshots under a file", "file/shots", "transcript.txt"},
                      OutputCase{"snapshots are a file", "file", "transcript.txt"},
                      OutputCase{"transcript under a file", "shots", "file/transcript.txt"},
                      OutputCase{"transcript is a directory", "shots", "."}));

}  // namespace
}  // namespace torvek::testing
