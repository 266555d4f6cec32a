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

}  // namespace
}  // namespace torvek::testing
