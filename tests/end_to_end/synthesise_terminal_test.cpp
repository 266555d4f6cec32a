// `torvek synthesise path` at a terminal (a pane of a private tmux server): the progress line on
// standard error while it searches, Ctrl+C typed at the terminal ending the search with the
// best found, the line cleared, status 130.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/csv_reader.h"
#include "support/run_program.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

std::string output(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) text += buffer.data();
    ::pclose(pipe);
  }
  return text;
}

TEST(SynthesiseTerminal, TheProgressLineShowsAndCtrlCEndsTheSearchWithTheBestFound) {
  if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const fs::path dir = freshDirectory("synthesise-terminal");
  const std::string socket = "torvek-synthesise-" + std::to_string(::getpid());
  const std::string tmux = "env -u TMUX tmux -L " + socket + " -f /dev/null ";
  // Five untimed points have a continuum of exact designs: asked for a thousand, the search would
  // use its whole minute (it ends by itself only when no new design comes).
  {
    std::FILE* script = std::fopen((dir / "run.sh").c_str(), "w");
    ASSERT_NE(script, nullptr);
    std::fprintf(
        script,
        "trap true INT\ncd '%s' || exit 1\n'%s' synthesise path --time 60 --threads 2 "
        "--keep 1000 --point 0,0 --point 1,0.2 --point 2,0.1 --point 2.5,1 --point 1.5,1.6 "
        "--format csv --output out.csv\necho \"status $?\" > status.txt\nsleep 30\n",
        dir.c_str(), TORVEK_BINARY);
    std::fclose(script);
  }
  ASSERT_EQ(
      std::system((tmux + "new-session -d -s s -x 100 -y 10 'sh " + (dir / "run.sh").string() + "'")
                      .c_str()),
      0);
  std::string pane;
  for (int i = 0; i < 100 && pane.find("searching:") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pane = output(tmux + "capture-pane -p -t s");
  }
  EXPECT_NE(pane.find("searching:"), std::string::npos) << pane;
  EXPECT_NE(pane.find("s of 60.0 s"), std::string::npos) << pane;
  std::system((tmux + "send-keys -t s C-c").c_str());
  for (int i = 0; i < 100 && !fs::exists(dir / "status.txt"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  pane = output(tmux + "capture-pane -p -t s");
  std::system((tmux + "kill-server >/dev/null 2>&1").c_str());
  EXPECT_EQ(readFile(dir / "status.txt"), "status 130\n");
  EXPECT_NE(pane.find("stopped by Ctrl+C"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("searching:"), std::string::npos) << pane;  // the line was cleared
  const CsvTable table(readFile(dir / "out.csv"));
  EXPECT_GE(table.rows(), 1u);
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace torvek::testing
