// `torvek --help` names every mode, one line each, and every name it gives is a mode that runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/end_to_end_fixture.h"

namespace torvek::testing {
namespace {

class HelpModesTest : public EndToEndTest {};

TEST_F(HelpModesTest, EveryModeNamedInTheHelpAnswersItsOwnHelp) {
  const auto dir = directory();
  const ProgramRun help = runShell(dir, "\"$1\" --help > help.txt");
  ASSERT_EQ(help.status, 0) << help.stderrText;
  std::istringstream in(readFile(dir / "help.txt"));
  std::string line;
  while (std::getline(in, line) && line.rfind("Modes", 0) != 0) {
  }
  // "  torvek WORD ARGS   (or OTHER) what it does": each word, and its other spelling.
  std::vector<std::string> words;
  int modes = 0;
  while (std::getline(in, line) && !line.empty()) {
    ++modes;
    EXPECT_EQ(line.rfind("  torvek ", 0), 0u) << line;
    std::istringstream fields(line.substr(9));
    std::string word;
    fields >> word;
    if (word != "[OPTIONS]") words.push_back(word);
    if (const auto other = line.find("(or "); other != std::string::npos) {
      words.push_back(line.substr(other + 4, line.find(')', other) - other - 4));
    }
  }
  EXPECT_GE(modes, 2);
  for (const char* expected : {"analyse", "analyze", "synthesise", "synthesize", "studio"}) {
    EXPECT_NE(std::find(words.begin(), words.end(), expected), words.end()) << expected;
  }
  for (const std::string& word : words) {
    const ProgramRun mode = runShell(dir, "\"$1\" " + word + " --help > mode.txt");
    EXPECT_EQ(mode.status, 0) << word << ": " << mode.stderrText;
    EXPECT_NE(readFile(dir / "mode.txt").find("usage: torvek"), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace torvek::testing
