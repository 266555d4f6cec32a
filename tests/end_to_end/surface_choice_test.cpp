// Which surface the program takes when none is asked for: with no display and no terminal,
// it says how to run it headless instead of waiting for keys nobody can type.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/run_program.h"

namespace torvek {
namespace {

TEST(SurfaceChoice, NoDisplayAndNoTerminalNamesTheHeadlessOptions) {
  const auto dir = testing::freshDirectory("surface-choice");
  const std::string command = "cd '" + dir.string() +
                              "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
                              "timeout 20 '" TORVEK_BINARY "' </dev/null >out.txt 2>err.txt";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 64);  // 124 would mean it sat waiting
  const std::string err = testing::readFile(dir / "err.txt");
  EXPECT_NE(err.find("--headless --keys FILE"), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line only: " << err;
  EXPECT_EQ(testing::readFile(dir / "out.txt"), "");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace torvek
