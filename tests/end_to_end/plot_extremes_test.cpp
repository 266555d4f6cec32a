// Plots of a linkage far from the origin and small against its distance, where one tick step
// is below the spacing of doubles: the axes' ticks are counted, so the plot and the charts are
// written at once in little memory instead of looping without end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/end_to_end_fixture.h"
#include "support/sanitizers.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

class PlotExtremes : public EndToEndTest {};

TEST_F(PlotExtremes, AFarAwayTinyLinkageIsPlottedAtOnceInLittleMemory) {
  const fs::path dir = directory();
#ifdef TORVEK_TEST_ASAN
  // The sanitizer's shadow memory does not fit under a memory limit; the time limit stays.
  const std::string limit = "";
#else
  const std::string limit = "ulimit -v 1000000 && ";
#endif
  const std::string far = "41718222132.27977,41718222132.27976";
  const std::string at = "41718222132.27976,41718222132.27976";
  const std::string b1 = "41718222132.27976,41718222132.279755";
  const ProgramRun r =
      runShell(dir, limit + "exec timeout -s KILL 60 \"$1\" analyse --a0 " + far + " --a1 " + at +
                        " --b0 " + at + " --b1 " + b1 +
                        " --driver rocker --step 0.5 --output /dev/null --plot p.svg"
                        " --charts c.svg");
  // Analysed or refused in one line, but ended by the program itself, not by a limit.
  ASSERT_TRUE(r.status == 0 || r.status == 64 || r.status == 65)
      << r.status << ": " << r.stderrText;
  if (r.status != 0) {
    EXPECT_EQ(r.stderrText.find('\n'), r.stderrText.size() - 1) << r.stderrText;
    return;
  }
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  for (const char* picture : {"p.svg", "c.svg"}) {
    EXPECT_TRUE(fs::exists(dir / picture)) << picture;
    EXPECT_EQ(runShell(dir, std::string("xmllint --noout ") + picture).status, 0) << picture;
  }
}

}  // namespace
}  // namespace torvek::testing
