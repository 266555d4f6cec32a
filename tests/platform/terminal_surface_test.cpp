// The terminal surface on a pseudo-terminal: raw keys (Ctrl+C included), the Esc time-out, the
// redraw on a resize, the stop signals, and the terminal given back at the end, on a signal and
// after a crash.
#include "platform/terminal_surface.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/stop_signals.h"

namespace torvek {
namespace {

constexpr std::string_view kAlternateScreenOn = "\x1b[?1049h";
constexpr std::string_view kAlternateScreenOff = "\x1b[?1049l";

Frame textFrame() {
  Frame frame;
  frame.pixels.assign(static_cast<std::size_t>(frame.width) * frame.height, 0);
  frame.characters.assign(static_cast<std::size_t>(frame.columns) * frame.rows, ' ');
  frame.occupied.assign(frame.characters.size(), 0);
  frame.characters[0] = 'T';
  frame.occupied[0] = 1;
  return frame;
}

void report(int fd, const std::string& text) {
  [[maybe_unused]] const ssize_t ignored = ::write(fd, text.data(), text.size());
}

std::string describe(const std::optional<Key>& key) {
  if (!key) return "none ";
  return key->extended() ? "0," + std::to_string(key->scan) + " " : std::to_string(key->code) + " ";
}

// A child process whose standard input and output are the slave side of a pseudo-terminal of
// 25 x 80; the test plays the terminal on the master side and reads the child's report pipe.
class PtyChild {
 public:
  explicit PtyChild(const std::function<void(int report)>& body) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
    winsize size{25, 80, 0, 0};
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty");
    if (pid_ == 0) {
      ::close(pipeEnds[0]);
      rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      // The pty is an ANSI terminal, whatever the test runs under (TERM=dumb in some CI).
      ::setenv("TERM", "xterm", 1);
      body(pipeEnds[1]);
      ::_exit(0);
    }
    ::close(pipeEnds[1]);
    report_ = pipeEnds[0];
  }
  ~PtyChild() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
    ::close(report_);
  }

  void type(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads the report pipe until it holds `marker` (or the time runs out), keeping the terminal
  // output drained meanwhile.
  std::string awaitReport(std::string_view marker, int milliseconds = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (reported_.find(marker) == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd fds[2] = {{report_, POLLIN, 0}, {master_, POLLIN, 0}};
      ::poll(fds, 2, 50);
      char buffer[4096];
      if (fds[0].revents & POLLIN) {
        const ssize_t n = ::read(report_, buffer, sizeof buffer);
        if (n > 0) reported_.append(buffer, static_cast<std::size_t>(n));
        if (n == 0) break;
      }
      if (fds[1].revents & POLLIN) readOutput();
    }
    return reported_;
  }

  // The terminal output so far, after whatever is waiting has been read.
  const std::string& output() {
    pollfd fd{master_, POLLIN, 0};
    while (::poll(&fd, 1, 20) > 0 && (fd.revents & POLLIN) && readOutput()) {
    }
    return output_;
  }

  int wait() {
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      output();
      if (std::chrono::steady_clock::now() > end) {
        ADD_FAILURE() << "the child did not end";
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
    }
    reaped_ = true;
    output();
    return status;
  }

  termios mode() const {
    termios mode{};
    ::tcgetattr(master_, &mode);
    return mode;
  }

  pid_t pid() const { return pid_; }
  int master() const { return master_; }

 private:
  bool readOutput() {
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int report_ = -1;
  bool reaped_ = false;
  std::string reported_;
  std::string output_;
};

// Opens the surface in the child, shows a frame and says so.
std::unique_ptr<Surface> openInChild(int fd) {
  SurfaceFailure failure;
  auto surface = openTerminalSurface(failure);
  if (!surface) {
    report(fd, "error: " + failure.message + "\n");
    ::_exit(1);
  }
  surface->present(textFrame());
  report(fd, "ready\n");
  return surface;
}

bool cookedMode(const termios& mode) {
  return (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO) && (mode.c_lflag & ISIG);
}

TEST(TerminalSurfaceTest, RefusesInputThatIsNotATerminal) {
  PtyChild child([](int fd) {
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    SurfaceFailure failure;
    const auto surface = openTerminalSurface(failure);
    report(fd, surface ? "opened\n" : "refused: " + failure.message + "\n");
  });
  EXPECT_EQ(child.awaitReport("\n"), "refused: standard input is not a terminal\n");
  child.wait();
}

TEST(TerminalSurfaceTest, DeliversRawKeysWithCtrlCAsACode) {
  PtyChild child([](int fd) {
    auto surface = openInChild(fd);
    std::string keys = describe(surface->nextKey(false));  // nothing typed yet
    for (int i = 0; i < 6; ++i) keys += describe(surface->nextKey(true));
    surface->restore();
    report(fd, keys + "end\n");
  });
  child.awaitReport("ready");
  EXPECT_NE(child.output().find(kAlternateScreenOn), std::string::npos);
  EXPECT_FALSE(cookedMode(child.mode()));
  child.type("a\x03\x1b[1;5D\r\x7f\xc3\xa9");
  EXPECT_EQ(child.awaitReport("end"), "ready\nnone 97 3 0,115 13 8 130 end\n");
  const int status = child.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(cookedMode(child.mode()));
  EXPECT_NE(child.output().find(kAlternateScreenOff), std::string::npos);
}

TEST(TerminalSurfaceTest, ALoneEscapeIsTheEscKeyAfterTheTimeOut) {
  PtyChild child([](int fd) {
    auto surface = openInChild(fd);
    const auto start = std::chrono::steady_clock::now();
    const std::string key = describe(surface->nextKey(true));
    const auto waited = std::chrono::steady_clock::now() - start;
    surface->restore();
    report(fd, key + (waited < std::chrono::seconds(1) ? "soon" : "late") + " end\n");
  });
  child.awaitReport("ready");
  child.type("\x1b");
  EXPECT_EQ(child.awaitReport("end"), "ready\n27 soon end\n");
  child.wait();
}

TEST(TerminalSurfaceTest, AResizeRedrawsTheWholeScreenWhileWaiting) {
  PtyChild child([](int fd) {
    auto surface = openInChild(fd);
    const std::string key = describe(surface->nextKey(true));
    surface->restore();
    report(fd, key + "end\n");
  });
  child.awaitReport("ready");
  const std::size_t before = child.output().size();
  winsize larger{40, 100, 0, 0};
  ASSERT_EQ(::ioctl(child.master(), TIOCSWINSZ, &larger), 0);
  // The redraw clears the screen and writes the frame's one character again.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (child.output().find("\x1b[2J", before) == std::string::npos &&
         std::chrono::steady_clock::now() < end) {
  }
  const std::string redraw = child.output().substr(before);
  EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(redraw.find('T'), std::string::npos);
  child.type("q");
  EXPECT_EQ(child.awaitReport("end"), "ready\n113 end\n");
  child.wait();
}

TEST(TerminalSurfaceTest, DiscardTypeAheadDropsWaitingKeys) {
  PtyChild child([](int fd) {
    auto surface = openInChild(fd);
    std::string line;
    for (;;) {  // wait until the first batch has arrived
      const auto key = surface->nextKey(true);
      if (key && key->code == '.') break;
    }
    ::usleep(200 * 1000);  // the rest of the batch is in the terminal's queue now
    surface->discardTypeAhead();
    report(fd, "discarded\n");
    line = describe(surface->nextKey(true));
    surface->restore();
    report(fd, line + "end\n");
  });
  child.awaitReport("ready");
  child.type(".abc\x1b[A");
  child.awaitReport("discarded");
  child.type("z");
  EXPECT_EQ(child.awaitReport("end"), "ready\ndiscarded\n122 end\n");
  child.wait();
}

TEST(TerminalSurfaceTest, TheShortPauseWaitsAndRedrawsOnAResize) {
  PtyChild child([](int fd) {
    auto surface = openInChild(fd);
    const auto start = std::chrono::steady_clock::now();
    surface->shortPause(textFrame());
    const auto paused = std::chrono::steady_clock::now() - start;
    surface->restore();
    report(fd, (paused >= std::chrono::milliseconds(250) ? "paused" : "too short") +
                   std::string(" end\n"));
  });
  child.awaitReport("ready");
  const std::size_t before = child.output().size();
  winsize larger{30, 90, 0, 0};
  ASSERT_EQ(::ioctl(child.master(), TIOCSWINSZ, &larger), 0);
  EXPECT_EQ(child.awaitReport("end"), "ready\npaused end\n");
  child.wait();
  // The redraw comes before the end's own clearing of the screen.
  const std::string& output = child.output();
  const std::size_t end = output.rfind(kAlternateScreenOff);
  ASSERT_NE(end, std::string::npos);
  const std::string pause = output.substr(before, output.rfind("\x1b[2J", end) - before);
  EXPECT_NE(pause.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(pause.find('T'), std::string::npos);
}

// A signal, or a crash, gives the terminal back and ends the process by that signal. A stop
// signal (SIGINT, SIGTERM, SIGHUP) does it by way of the run: the key wait ends with the
// signal's status while the terminal is still the program's, so that main can write out every
// output before the restore and the end by the signal. Every other one does it at once.
TEST(TerminalSurfaceTest, EndingSignalsGiveTheTerminalBack) {
  struct {
    int signal;
    bool fromOutside;  // sent by the test; otherwise the child raises it itself
    bool stops;        // ends the key wait; otherwise ends the process in its handler
  } const cases[] = {
      {SIGINT, true, true},   {SIGTERM, true, true},   {SIGHUP, true, true},
      {SIGQUIT, true, false}, {SIGSEGV, false, false}, {SIGABRT, false, false},
      {SIGFPE, false, false},
  };
  for (const auto& c : cases) {
    PtyChild child([&](int fd) {
      auto surface = openInChild(fd);
      if (c.fromOutside) {
        try {
          surface->nextKey(true);
        } catch (const ProgramExit& exit) {
          termios mode{};
          ::tcgetattr(STDIN_FILENO, &mode);
          report(fd, "stopped " + std::to_string(exit.status) +
                         ((mode.c_lflag & ICANON) ? " cooked" : " raw") + "\n");
          surface->restore();
          endByStopSignal(exit.status - 128);
        }
      } else {
        ::raise(c.signal);
      }
      report(fd, "survived\n");
    });
    child.awaitReport("ready");
    if (c.fromOutside) {
      EXPECT_FALSE(cookedMode(child.mode()));
      ::kill(child.pid(), c.signal);
    }
    const int status = child.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
        << "signal " << c.signal << ", status " << status;
    const std::string expected =
        c.stops ? "ready\nstopped " + std::to_string(128 + c.signal) + " raw\n" : "ready\n";
    // Everything was sent before the end, so a short look reads it all.
    EXPECT_EQ(child.awaitReport("never", 200), expected) << "signal " << c.signal;
    EXPECT_TRUE(cookedMode(child.mode())) << "signal " << c.signal;
    EXPECT_NE(child.output().find(kAlternateScreenOff), std::string::npos) << "signal " << c.signal;
  }
}

// A stop signal that comes during long work, away from any key wait, leaves the process and the
// terminal as they are; the next key wait ends at once, before keys typed ahead are read.
TEST(TerminalSurfaceTest, AStopSignalDuringWorkEndsTheNextKeyWaitBeforeTypedKeys) {
  PtyChild child([](int fd) {
    auto surface = openInChild(fd);
    pollfd typed{STDIN_FILENO, POLLIN, 0};
    ::poll(&typed, 1, 5000);
    ::raise(SIGTERM);
    report(fd, "working\n");
    try {
      const std::optional<Key> key = surface->nextKey(true);
      report(fd, "key " + describe(key) + "\n");
    } catch (const ProgramExit& exit) {
      report(fd, "stopped " + std::to_string(exit.status) + "\n");
    }
    surface->restore();
  });
  child.awaitReport("ready");
  child.type("abc");
  EXPECT_EQ(child.awaitReport("stopped"), "ready\nworking\nstopped 143\n");
  const int status = child.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_TRUE(cookedMode(child.mode()));
}

}  // namespace
}  // namespace torvek
