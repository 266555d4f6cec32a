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
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  for (const char* option : {"--plot", "--charts"}) {
    const ProgramRun r =
        runShell(dir, limit + "exec timeout -s KILL 60 \"$1\" analyse --a0 " + far + " --a1 " + at +
                          " --b0 " + at + " --b1 " + b1 +
                          " --driver rocker --step 0.5 --output /dev/null " + option + " p.svg");
    // Analysed and drawn by the program itself, not ended by a limit.
    EXPECT_EQ(r.status, 0) << option << ": " << r.stderrText;
    EXPECT_EQ(runShell(dir, "xmllint --noout p.svg").status, 0) << option;
    fs::remove(dir / "p.svg");
  }
}

}  // namespace
}  // namespace torvek::testing
