// A stop signal during long work: SIGTERM while millions of positions are drawn ends the run
// there, with the status of the signal and the outputs whole, instead of at the next key wait.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/csv_reader.h"
#include "support/end_to_end_fixture.h"
#include "support/sanitizers.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#ifdef TORVEK_TEST_ASAN
constexpr int kPositions = 200000;  // the sanitizers draw some ten times slower
#else
constexpr int kPositions = 1000000;
#endif

// The last bytes of a file that grows while it is read.
std::string tail(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  in.seekg(size > 4096 ? size - 4096 : 0);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class StopDuringWork : public EndToEndTest {};

TEST_F(StopDuringWork, SigtermWhileMillionsOfPositionsAreDrawnEndsTheRunThere) {
  const fs::path dir = directory();
  // A million positions or so, ENTER at every pause of the table, then the display: a key
  // after position 1 starts the drawing of all the others.
  std::ofstream(dir / "draw.keys") << "2\n0,0\n0,3\n4,0\n1,3\nn\nn\n360\n"
                                   << 360.0 / kPositions << "\n"
                                   << std::string(kPositions / 16 + 2, '\n') << "\n \nQ";
  Process process;
  process.argv = {TORVEK_BINARY, "--keys", "draw.keys", "--transcript", "transcript.txt"};
  process.directory = dir;
  process.in = process.out = process.err = "";  // the test's own
  const pid_t pid = startProcess(process);
  ASSERT_GT(pid, 0);

  // The transcript is in its file at every key wait: the display's first one has come when
  // its prompt is there, and the drawing of the rest follows at once.
  const std::string prompt = "Position 1 ... Press ANY-KEY to display ...";
  const auto limit = Clock::now() + std::chrono::seconds(60);
  while (tail(dir / "transcript.txt").find(prompt) == std::string::npos && Clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int wstatus = 0;
  ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 128 + SIGTERM);

  const std::string transcript = readFile(dir / "transcript.txt");
  const std::string afterDisplay = transcriptAfter(transcript, prompt);
  ASSERT_NE(transcript.find(prompt), std::string::npos);
  // The continue prompt that follows a finished drawing never came.
  EXPECT_EQ(afterDisplay.find("Press ENTER to continue"), std::string::npos) << afterDisplay;
  EXPECT_EQ(transcript.back(), '\n');
}

// The analysis mode writing millions of rows to a file, for a four-bar and for a slider-crank:
// a stop signal at any moment ends it by that signal with the file at a whole row, as long as
// the header said.
TEST_F(StopDuringWork, AStopSignalWhileAnalyseWritesItsRowsLeavesWholeRows) {
  const fs::path dir = directory();
  const fs::path rows = dir / "rows.csv";
  const std::vector<std::vector<std::string>> commands = {
      {TORVEK_BINARY, "analyse", "--a0", "0,0", "--a1", "0,3", "--b0", "4,0", "--b1", "1,3", "--p1",
       "2,4", "--step", "0.0001", "--output", rows.string()},
      {TORVEK_BINARY, "analyse", "--slider-crank", "1,3,0.5", "--step", "0.001", "--range", "9000",
       "--output", rows.string()},
  };
  for (const auto& command : commands) {
    for (const std::uintmax_t bytesBeforeTheSignal :
         {std::uintmax_t{1} << 20, std::uintmax_t{6} << 20}) {
      for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(command[3] + " " + std::to_string(signal) + " after " +
                     std::to_string(bytesBeforeTheSignal));
        fs::remove(rows);
        Process process;
        process.argv = command;
        process.directory = dir;
        const pid_t pid = startProcess(process);
        ASSERT_GT(pid, 0);
        std::error_code ec;
        const auto limit = Clock::now() + std::chrono::seconds(60);
        auto size = [&] {
          const std::uintmax_t bytes = fs::file_size(rows, ec);
          return ec ? 0 : bytes;
        };
        while (size() < bytesBeforeTheSignal && Clock::now() < limit) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_EQ(::kill(pid, signal), 0);
        EXPECT_EQ(waitForExit(pid), 128 + signal);

        const std::string text = readFile(rows);
        ASSERT_GE(text.size(), bytesBeforeTheSignal);
        ASSERT_EQ(text.back(), '\n');
        const std::size_t header = text.find('\n');
        const std::size_t lastStart = text.rfind('\n', text.size() - 2) + 1;
        const auto names = csvCells(std::string_view(text).substr(0, header));
        const auto last =
            csvCells(std::string_view(text).substr(lastStart, text.size() - 1 - lastStart));
        EXPECT_EQ(last.size(), names.size()) << text.substr(lastStart);
      }
    }
  }
}

}  // namespace
}  // namespace torvek::testing
