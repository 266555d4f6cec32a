// The docs' examples of the analysis mode against the program: the files that
// docs/analysis-example.sh makes are the ones in docs/, byte for byte, and the README shows the
// same table, so that none of them can go stale.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_program.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kDocs = fs::path(TORVEK_SOURCE_DIR) / "docs";

TEST(DocsExamples, TheExampleScriptMakesTheFilesInDocs) {
  const fs::path dir = freshDirectory("docs-examples");
  const testing::Run run =
      runShell(dir, "'" + (kDocs / "analysis-example.sh").string() + "' \"$1\" . >/dev/null");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("analysis-", 0) != 0) continue;
    ++files;
    EXPECT_TRUE(readFile(entry.path()) == readFile(kDocs / name))
        << "docs/" << name << " is not what docs/analysis-example.sh makes now: run it again";
  }
  EXPECT_EQ(files, 3);
  fs::remove_all(dir);
}

TEST(DocsExamples, TheReadmeShowsTheExampleTable) {
  const std::string readme = readFile(fs::path(TORVEK_SOURCE_DIR) / "README.md");
  const std::string marker = "<!-- example: analysis-crank-rocker.txt -->\n```\n";
  const std::size_t from = readme.find(marker);
  ASSERT_NE(from, std::string::npos) << "the README's example table is not marked";
  const std::size_t start = from + marker.size();
  const std::size_t end = readme.find("```\n", start);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(readme.substr(start, end - start), readFile(kDocs / "analysis-crank-rocker.txt"));
}

// The manual's examples of the analysis mode's output: each block marked with the arguments
// is what `torvek analyse` with those arguments writes on standard output.
TEST(DocsExamples, TheManualsAnalysisOutputsAreWhatTheProgramWrites) {
  const std::string manual = readFile(kDocs / "manual.md");
  const std::string marker = "<!-- analyse output: ";
  int examples = 0;
  for (std::size_t at = manual.find(marker); at != std::string::npos;
       at = manual.find(marker, at + 1)) {
    const std::size_t argumentsEnd = manual.find(" -->\n```\n", at);
    ASSERT_NE(argumentsEnd, std::string::npos) << "a marker without its block";
    const std::string arguments =
        manual.substr(at + marker.size(), argumentsEnd - at - marker.size());
    const std::size_t start = argumentsEnd + 9, end = manual.find("```\n", start);
    ASSERT_NE(end, std::string::npos);
    SCOPED_TRACE(arguments);
    const fs::path dir = freshDirectory("docs-manual-output");
    const testing::Run run = runShell(dir, "\"$1\" analyse " + arguments + " > out.txt");
    EXPECT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(readFile(dir / "out.txt"), manual.substr(start, end - start));
    fs::remove_all(dir);
    ++examples;
  }
  EXPECT_GE(examples, 1);
}

}  // namespace
}  // namespace torvek::testing
