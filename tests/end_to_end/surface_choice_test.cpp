// Which surface the program takes and what it says when it cannot have one: with no display
// and no terminal it says how to run it headless instead of waiting for keys nobody can type;
// a display that does not answer is named; a headless run never loads the window's libraries.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "support/run_program.h"

namespace torvek {
namespace {

namespace fs = std::filesystem;

bool windowBuilt() {
  return fs::exists(fs::path(TORVEK_BINARY).parent_path() / "torvek-window.so");
}

struct ChoiceCase {
  std::string name;
  std::string environment;  // for env(1): the display variables to set or unset
  std::string arguments;
  bool needsWindow;      // the case is about the window, which the build may lack
  std::string expected;  // the whole of standard error
};

TEST(SurfaceChoice, WithoutADisplayTheStatusIs69AndOneLineNamesTheCause) {
  const std::string noDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";
  // A display that nobody serves, and no runtime folder, which would make the Wayland library
  // complain if it were asked.
  const std::string deadDisplay =
      "-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR DISPLAY=:987";
  const std::string advice = "; run torvek --headless --keys FILE to type a key script\n";
  const ChoiceCase cases[] = {
      {"unasked, nothing", noDisplay, "", false,
       "torvek: no display can be opened and this is not a terminal" + advice},
      {"unasked, dead display", deadDisplay, "", true,
       "torvek: cannot open a window: cannot connect to display :987" + advice},
      {"window, dead display", deadDisplay, "--surface window", true,
       "torvek: cannot open a window: cannot connect to display :987\n"},
      {"window, nothing", noDisplay, "--surface window", true,
       "torvek: cannot open a window: no display is named (DISPLAY and WAYLAND_DISPLAY are not "
       "set)\n"},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsWindow && !windowBuilt()) continue;
    const fs::path dir = testing::freshDirectory("surface-choice");
    // In a sanitizer build the libraries behind SDL leave allocations of their own behind (as
    // in the window's tests); the leak check is for the program's.
    const std::string leaks =
        c.needsWindow ? "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 " : "";
    const testing::Run run =
        testing::runShell(dir, "env " + c.environment + " " + leaks + "timeout 20 \"$1\" " +
                                   c.arguments + " >out.txt");
    EXPECT_EQ(run.status, 69);  // 124 would mean it sat waiting
    EXPECT_EQ(run.stderrText, c.expected);
    EXPECT_EQ(testing::readFile(dir / "out.txt"), "");
    fs::remove_all(dir);
  }
}

// The program found where the window module is not: one line that says so, and status 69.
TEST(SurfaceChoice, AMissingWindowModuleIsNamed) {
  if (!windowBuilt()) GTEST_SKIP() << "this build has no window";
  const fs::path dir = testing::freshDirectory("surface-choice-module");
  fs::copy_file(TORVEK_BINARY, dir / "torvek");
  const testing::Run run =
      testing::runShell(dir, "DISPLAY=:987 ./torvek --surface window >out.txt");
  EXPECT_EQ(run.status, 69);
  EXPECT_EQ(run.stderrText.rfind("torvek: the window surface is not installed (no ", 0), 0u)
      << run.stderrText;
  EXPECT_NE(run.stderrText.find("torvek-window.so)\n"), std::string::npos) << run.stderrText;
  EXPECT_EQ(run.stderrText.find('\n'), run.stderrText.size() - 1) << "one line only";
  fs::remove_all(dir);
}

// A headless session loads neither SDL nor a sound library, even where a display is named:
// the window's code comes only with the window.
TEST(SurfaceChoice, AHeadlessRunLoadsNoWindowOrSoundLibrary) {
  const fs::path dir = testing::freshDirectory("surface-choice-libraries");
  const testing::Run run = testing::runShell(
      dir,
      "printf 'Q' >keys.txt; DISPLAY=:987 LD_DEBUG=files \"$1\" --keys keys.txt 2>&1 "
      ">/dev/null | grep -o 'file=[^ ]*' | sort -u >loaded.txt");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  const std::string loaded = testing::readFile(dir / "loaded.txt");
  EXPECT_NE(loaded.find("libc.so"), std::string::npos) << "no list of loaded files:\n" << loaded;
  for (const char* library :
       {"libSDL2", "libasound", "libpulse", "libX11", "libwayland", "torvek-window"}) {
    EXPECT_EQ(loaded.find(library), std::string::npos) << library << " was loaded:\n" << loaded;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace torvek
