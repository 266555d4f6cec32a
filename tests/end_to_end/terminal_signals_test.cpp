// The terminal after every way out by a signal: the program runs in a pane of a private tmux
// server and is sent each signal whose default ends a process; the terminal's settings (stty -g)
// are the same after as before, the alternate screen is off and autowrap on, and the status is
// the signal's. A stop gives the shell its terminal back; fg takes it again and redraws it all.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "support/run_program.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kLimit = std::chrono::seconds(10);

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A shell command's standard output, without its last line end.
std::string output(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      text.append(buffer, n);
    ::pclose(pipe);
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

bool eventually(const std::function<bool()>& condition) {
  for (const auto end = Clock::now() + kLimit; Clock::now() < end;) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

class Pane {
 public:
  explicit Pane(const std::string& name)
      : directory_(freshDirectory("signals-" + name)),
        tmux_("tmux -L " + quoted("torvek-signals-" + std::to_string(::getpid()) + "-" + name) +
              " -f /dev/null ") {}
  ~Pane() {
    output(tmux_ + "kill-server 2>/dev/null");
    fs::remove_all(directory_);
  }

  // The pane runs `command` (the tests' environment without a display).
  bool start(const std::string& command) {
    return std::system((tmux_ + "new-session -d -x 100 -y 40 -s p " +
                        quoted("unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER TMUX; cd " +
                               quoted(directory_.string()) + " && " + command))
                           .c_str()) == 0;
  }
  std::string format(const std::string& text) const {
    return output(tmux_ + "display-message -p -t p " + quoted(text));
  }
  std::string screen() const { return output(tmux_ + "capture-pane -p -t p"); }
  void type(const std::string& keys) const { output(tmux_ + "send-keys -t p " + keys); }
  std::string file(const std::string& name) const { return readFile(directory_ / name); }
  bool has(const std::string& name) const { return fs::exists(directory_ / name); }
  const fs::path& directory() const { return directory_; }

  // The program has drawn its first screen.
  bool programShown() const {
    return eventually([&] {
      return format("#{alternate_on}") == "1" &&
             screen().find("DISPLACEMENT ANALYSIS") != std::string::npos;
    });
  }

 private:
  fs::path directory_;
  std::string tmux_;
};

bool haveTmux() {
  return std::system("tmux -V >/dev/null 2>&1") == 0;
}

// Runs the program in the pane's shell with the terminal's settings recorded around it.
std::string wrapped() {
  return "ulimit -c 0; stty -g > before.txt; sh -c 'echo $$ > pid.txt; exec " +
         quoted(TORVEK_BINARY) +
         " --surface terminal'; echo $? > status.txt; stty -g > after.txt; echo done; read r";
}

class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, GivesTheTerminalBackAndEndsAsTheSignalWould) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  const int signal = GetParam();
  Pane pane("signal-" + std::to_string(signal));
  ASSERT_TRUE(pane.start(wrapped()));
  ASSERT_TRUE(pane.programShown()) << pane.screen();
  ASSERT_EQ(pane.format("#{wrap_flag}"), "0");  // the program's own setting, to be undone
  const pid_t pid = std::stoi(pane.file("pid.txt"));
  ASSERT_EQ(::kill(pid, signal), 0);
  ASSERT_TRUE(eventually([&] { return pane.screen().find("done") != std::string::npos; }))
      << pane.screen();
  EXPECT_EQ(pane.file("status.txt"), std::to_string(128 + signal) + "\n");
  EXPECT_EQ(pane.file("after.txt"), pane.file("before.txt"));
  EXPECT_EQ(pane.format("#{alternate_on}"), "0");
  EXPECT_EQ(pane.format("#{wrap_flag}"), "1");
  EXPECT_EQ(pane.format("#{cursor_flag}"), "1");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT,
                                           SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,
                                           SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                           SIGPROF, SIGIO, SIGPWR, SIGSYS, SIGRTMIN, SIGRTMAX),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param) ? sigabbrev_np(info.param)
                                                                       : "RT") +
                                  std::to_string(info.param);
                         });

// In an interactive shell with job control, as a user would: kill -TSTP, then fg.
TEST(StopAndContinue, TheShellGetsItsScreenBackAndFgRedrawsTheProgramsScreen) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  Pane pane("stop");
  ASSERT_TRUE(pane.start("PS1='$ ' exec bash --norc --noprofile -i"));
  ASSERT_TRUE(eventually([&] { return pane.screen().find("$") != std::string::npos; }));
  pane.type(quoted("stty -g > before.txt") + " Enter");
  ASSERT_TRUE(eventually([&] { return !pane.file("before.txt").empty(); }));
  // The program alone on its line: a shell goes on with the rest of a list when a job stops.
  pane.type(quoted(quoted(TORVEK_BINARY) + " --surface terminal") + " Enter");
  ASSERT_TRUE(pane.programShown()) << pane.screen();
  const std::string shell = pane.format("#{pane_pid}");
  const std::string children = readFile("/proc/" + shell + "/task/" + shell + "/children");
  const pid_t pid = std::stoi(children);

  ASSERT_EQ(::kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(eventually([&] { return pane.screen().find("Stopped") != std::string::npos; }))
      << pane.screen();
  EXPECT_EQ(pane.format("#{alternate_on}"), "0");  // the prompt is on the shell's own screen
  EXPECT_EQ(pane.format("#{wrap_flag}"), "1");
  EXPECT_EQ(pane.screen().find("DISPLACEMENT ANALYSIS"), std::string::npos);

  pane.type("fg Enter");
  // The alternate screen is new and empty when it is taken again: the banner is there only
  // because the whole screen was drawn anew.
  EXPECT_TRUE(pane.programShown()) << pane.screen();
  EXPECT_EQ(pane.format("#{wrap_flag}"), "0");
  // Raw again: a key reaches the program at once (the mode question takes "2").
  pane.type("2 Enter");
  EXPECT_TRUE(eventually([&] { return pane.screen().find("A0x,A0y ?") != std::string::npos; }))
      << pane.screen();

  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(eventually([&] { return pane.format("#{alternate_on}") == "0"; }));
  pane.type(quoted("echo $? > status.txt; stty -g > after.txt") + " Enter");
  ASSERT_TRUE(eventually([&] { return !pane.file("after.txt").empty(); })) << pane.screen();
  EXPECT_EQ(pane.file("status.txt"), "143\n");
  EXPECT_EQ(pane.file("after.txt"), pane.file("before.txt"));
  EXPECT_EQ(pane.format("#{alternate_on}"), "0");
}

}  // namespace
}  // namespace torvek::testing
