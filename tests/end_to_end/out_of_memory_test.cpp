// Memory running out during a long sweep is the program's own fatal stop: "Out of memory",
// status 1, and the transcript whole up to its last line, not an abort in the middle of a row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/end_to_end_fixture.h"
#include "support/sanitizers.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

class OutOfMemory : public EndToEndTest {};

TEST_F(OutOfMemory, ALongSweepUnderAMemoryLimitEndsInTheFatalStop) {
#ifdef TORVEK_TEST_ASAN
  GTEST_SKIP() << "the address sanitizer's shadow memory does not fit under a memory limit";
#endif
  const fs::path dir = directory();
  // Four million positions (360 degrees in steps of 9E-5), ENTER at every pause of the table.
  std::ofstream(dir / "sweep.keys") << "2\n0,0\n0,3\n4,0\n1,3\nn\nn\n360\n0.00009\n"
                                    << std::string(4000000 / 16 + 2, '\n') << " \nQ";
  const ProgramRun r =
      runShell(dir, "ulimit -v 40000 && exec \"$1\" --keys sweep.keys --transcript transcript.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.stderrText, "");
  const std::string transcript = r.transcript();
  EXPECT_NE(transcript.find("\nOut of memory in module TORVEK   at address 1A4C:0000\n"),
            std::string::npos)
      << transcript.substr(transcript.size() > 500 ? transcript.size() - 500 : 0);
  EXPECT_GT(occurrences(transcript, "Press ENTER to continue"), 100u);  // it ran for a while
  const std::string end = "Hit any key to return to system";
  ASSERT_GE(transcript.size(), end.size());
  EXPECT_EQ(transcript.substr(transcript.size() - end.size() - 1), end + "\n");
}

}  // namespace
}  // namespace torvek::testing
