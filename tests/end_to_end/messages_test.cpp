// The one line a refusal writes on stderr, in both modes: what it repeats of the arguments is
// cut and escaped, its numbers are their shortest text, a value that is an option forgotten is
// refused, and numbers beyond what the analysis can work in are refused as out of range.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/end_to_end_fixture.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kLinkage = {"analyse", "--a0", "0,0",  "--a1", "0,3",
                                           "--b0",    "4,0",  "--b1", "1,3"};

std::vector<std::string> analyse(const std::vector<std::string>& more) {
  std::vector<std::string> arguments = kLinkage;
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// Whether the text is one line of printable UTF-8 ending in a line end.
bool printableLine(const std::string& text) {
  if (text.empty() || text.back() != '\n') return false;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F || byte >= 0x80) return false;  // the cases below are ASCII
  }
  return true;
}

class Messages : public EndToEndTest {};

TEST_F(Messages, WhatTheyRepeatIsCutAndEscaped) {
  const fs::path dir = directory();
  const std::string hostile = "x\r\v\x1C\xFF\xC0\x80y";
  const std::string huge(60000, 'a');
  struct Case {
    std::vector<std::string> arguments;
    std::string expected;  // a part of the line
    int status = 64;
  };
  const std::vector<Case> cases = {
      {{"--surface", hostile}, "'x\\r\\x0B\\x1C\\xFF\\xC0\\x80y'"},
      {{"--scale", hostile}, "\\x1C"},
      {analyse({"--step", hostile}), "\"x\\r\\x0B\\x1C\\xFF\\xC0\\x80y\""},
      {{"--surface", huge + "\n" + huge}, " [...] "},
      {analyse({"--driver", huge}), " [...] "},
      {analyse({"--output", "missing/" + huge + "/rows.csv"}), " [...] ", 73},
  };
  for (const Case& c : cases) {
    const ProgramRun r = runArguments(dir, c.arguments);
    EXPECT_EQ(r.status, c.status) << r.stderrText.substr(0, 200);
    EXPECT_TRUE(printableLine(r.stderrText)) << r.stderrText.substr(0, 200);
    EXPECT_LE(r.stderrText.size(), 450u);
    EXPECT_NE(r.stderrText.find(c.expected), std::string::npos) << r.stderrText;
  }
}

TEST_F(Messages, NumbersAreTheirShortestText) {
  const fs::path dir = directory();
  const ProgramRun r = runArguments(dir, analyse({"--step", "0.00001"}));
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.stderrText.find("--step 1e-05 over the range"), std::string::npos) << r.stderrText;
  const ProgramRun far = runArguments(dir, analyse({"--speed", "1e300"}));
  EXPECT_EQ(far.status, 64);
  EXPECT_NE(far.stderrText.find("--speed 1e+300 is out of range"), std::string::npos)
      << far.stderrText;
}

TEST_F(Messages, AValueThatIsAnOptionIsRefusedUnlessWrittenAsAPath) {
  const fs::path dir = directory();
  std::ofstream(dir / "k.keys") << "2\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* created;  // the file that the run makes, or none
  };
  const std::vector<Case> cases = {
      {{"--keys", "k.keys", "--csv", "--transcript", "t.txt"}, 64, nullptr},
      {{"--keys", "k.keys", "--record", "-x"}, 64, nullptr},
      {{"--keys", "k.keys", "--csv=./--transcript"}, 3, "--transcript"},
      {analyse({"--output", "--facts", "f.csv"}), 64, nullptr},
      {analyse({"--output=./--facts"}), 0, "--facts"},
      // Negative numbers are values.
      {analyse({"--range", "-90", "--p1", "-1,0", "--output", "rows.csv"}), 0, "rows.csv"},
  };
  for (const Case& c : cases) {
    const ProgramRun r = runArguments(dir, c.arguments);
    EXPECT_EQ(r.status, c.status) << c.arguments[c.arguments.size() - 1] << ": " << r.stderrText;
    if (c.status == 64) {
      EXPECT_NE(r.stderrText.find("needs a value, not the option"), std::string::npos)
          << r.stderrText;
      EXPECT_FALSE(fs::exists(dir / "--transcript"));
      EXPECT_FALSE(fs::exists(dir / "--facts"));
      EXPECT_FALSE(fs::exists(dir / "-x"));
    } else {
      EXPECT_TRUE(fs::exists(dir / c.created)) << c.created;
      fs::remove(dir / c.created);
    }
  }
  // After "--" a linkage file may be named like an option.
  fs::copy_file(fs::path(TORVEK_SOURCE_DIR) / "docs/linkage/crank-rocker.json", dir / "--cr.json");
  const ProgramRun file = runArguments(dir, {"analyse", "--output", "rows.csv", "--", "--cr.json"});
  EXPECT_EQ(file.status, 0) << file.stderrText;
}

TEST_F(Messages, NumbersBeyondTheAnalysisAreRefusedAsOutOfRange) {
  const fs::path dir = directory();
  const std::vector<std::vector<std::string>> cases = {
      {"analyse", "--a0", "1e308,0", "--a1", "0,3", "--b0", "4,0", "--b1", "1,3"},
      {"analyse", "--a0", "0,0", "--a1", "0,3e-300", "--b0", "4e-300,0", "--b1", "1e-300,3e-300"},
      analyse({"--speed", "1e308"}),
      analyse({"--acceleration", "-1e200"}),
  };
  for (const std::vector<std::string>& arguments : cases) {
    const ProgramRun r = runArguments(dir, arguments);
    EXPECT_EQ(r.status, 64) << r.stderrText;
    EXPECT_NE(r.stderrText.find("out of range"), std::string::npos) << r.stderrText;
    EXPECT_TRUE(printableLine(r.stderrText)) << r.stderrText;
  }
  // The same linkage a little smaller than usual is analysed.
  const ProgramRun small =
      runArguments(dir, {"analyse", "--a0", "0,0", "--a1", "0,3e-50", "--b0", "4e-50,0", "--b1",
                         "1e-50,3e-50", "--output", "rows.csv"});
  EXPECT_EQ(small.status, 0) << small.stderrText;
}

}  // namespace
}  // namespace torvek::testing
