// How the real program starts in a hostile process: standard descriptors closed, the help
// written to a full or closed output, too few open files, a terminal that cannot move the
// cursor. Each gets its own status and one clear line, never a misleading one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/end_to_end_fixture.h"
#include "support/sanitizers.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

struct Spawned {
  int status = -1;
  std::string stderrText;
};

// Runs the program from dir with each of descriptors 0, 1, 2 closed or opened as the actions
// say; standard error goes to a file unless it is closed.
Spawned spawn(const fs::path& dir, const std::vector<std::string>& arguments, bool closeInput,
              bool closeOutput, bool closeError, const char* output = "/dev/null",
              const std::vector<std::string>& extraEnvironment = {}, int inputFd = -1) {
  Process process;
  process.argv = {TORVEK_BINARY};
  process.argv.insert(process.argv.end(), arguments.begin(), arguments.end());
  process.directory = dir;
  process.set = extraEnvironment;
  process.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  const std::string errPath = (dir / "stderr.txt").string();
  process.closeIn = closeInput;
  process.closeOut = closeOutput;
  process.closeErr = closeError;
  process.inFd = process.outFd = inputFd;
  process.out = output;
  process.err = errPath;
  Spawned result;
  const pid_t pid = startProcess(process);
  if (pid > 0) result.status = waitForExit(pid);
  if (fs::exists(errPath)) result.stderrText = readFile(errPath);
  fs::remove(errPath);
  return result;
}

const char* const kSession = "2\n0,0\n0,3\n4,0\n1,3\nn\nn\n\n\n\n\n\n \nQ";

struct ClosedCase {
  const char* name;
  bool input, output, error;
  bool keysFromInput;  // --keys - (the script then is the empty /dev/null)
  int status;
};

void PrintTo(const ClosedCase& c, std::ostream* out) {
  *out << c.name;
}

class ClosedDescriptors : public EndToEndTest, public ::testing::WithParamInterface<ClosedCase> {};

TEST_P(ClosedDescriptors, AreStandInsForNothingAndTheRunGoesOn) {
  const ClosedCase& c = GetParam();
  const fs::path dir = directory();
  std::ofstream(dir / "k.keys") << kSession;
  const std::vector<std::string> arguments = {"--keys", c.keysFromInput ? "-" : "k.keys",
                                              "--transcript", "t.txt"};
  const Spawned run = spawn(dir, arguments, c.input, c.output, c.error);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.stderrText, "");
  const std::string transcript = readFile(dir / "t.txt");
  if (c.keysFromInput) {
    EXPECT_NE(transcript.find("Enter 1 or 2"), std::string::npos);
  } else {
    const Spawned reference =
        spawn(dir, {"--keys", "k.keys", "--transcript", "r.txt"}, false, false, false);
    EXPECT_EQ(transcript, readFile(dir / "r.txt"));
  }
}

INSTANTIATE_TEST_SUITE_P(Closed, ClosedDescriptors,
                         ::testing::Values(ClosedCase{"input, keys from it", true, false, false,
                                                      true, 3},
                                           ClosedCase{"input", true, false, false, false, 0},
                                           ClosedCase{"output", false, true, false, false, 0},
                                           ClosedCase{"error", false, false, true, false, 0},
                                           ClosedCase{"all three", true, true, true, false, 0}));

struct InfoCase {
  const char* name;
  const char* option;
  bool closeOutput;
  const char* output;
  int status;
  const char* message;
};

void PrintTo(const InfoCase& c, std::ostream* out) {
  *out << c.name;
}

class InfoOutput : public EndToEndTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(InfoOutput, AFailedWriteIsStatus1WithAMessage) {
  const InfoCase& c = GetParam();
  const Spawned run = spawn(directory(), {c.option}, false, c.closeOutput, false, c.output);
  EXPECT_EQ(run.status, c.status);
  if (c.status == 0) {
    EXPECT_EQ(run.stderrText, "");
  } else {
    EXPECT_EQ(run.stderrText,
              std::string("torvek: cannot write to standard output: ") + c.message + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Info, InfoOutput,
    ::testing::Values(InfoCase{"help to a full device", "--help", false, "/dev/full", 1,
                               "No space left on device"},
                      InfoCase{"version to a full device", "--version", false, "/dev/full", 1,
                               "No space left on device"},
                      InfoCase{"help to a closed output", "--help", true, "", 1, "it is closed"},
                      InfoCase{"version to a closed output", "--version", true, "", 1,
                               "it is closed"},
                      InfoCase{"help written", "--help", false, "/dev/null", 0, ""}));

class TooManyOpenFiles : public EndToEndTest {};

// With fewer descriptors than the run needs, each place that runs out says so with 71, from the
// lowest limit at which the program starts at all (below it the dynamic loader fails, with 127)
// to the one at which the whole run fits.
TEST_F(TooManyOpenFiles, IsStatus71WithTheSystemsWordsWhereverItRunsOut) {
#ifdef TORVEK_TEST_ASAN
  GTEST_SKIP() << "the sanitizers' own runtime needs descriptors and fails first";
#endif
  const fs::path dir = directory();
  std::ofstream(dir / "k.keys") << kSession;
  int refused = 0;
  bool ran = false;
  for (int limit = 4; limit <= 24 && !ran; ++limit) {
    fs::remove_all(dir / "snapshots");
    const ProgramRun r =
        runShell(dir, "ulimit -n " + std::to_string(limit) +
                          " && exec \"$1\" --keys k.keys --snapshots snapshots --transcript t.txt");
    if (r.status == 127) continue;
    if (r.status == 0) {
      ran = true;
      break;
    }
    ++refused;
    EXPECT_EQ(r.status, 71) << "with " << limit << " descriptors: " << r.stderrText;
    EXPECT_NE(r.stderrText.find("Too many open files"), std::string::npos) << r.stderrText;
    EXPECT_EQ(r.stderrText.find('\n'), r.stderrText.size() - 1) << r.stderrText;
  }
  EXPECT_TRUE(ran);
  EXPECT_GE(refused, 3);  // the key script, the folder and the probe, a snapshot
}

// A terminal that cannot move the cursor is refused with 69, and nothing is sent to it.
TEST(DumbTerminal, IsRefusedWith69AndOneLineAndNoEscapeSequences) {
  for (const char* choice : {"--surface=terminal", ""}) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    const fs::path dir = freshDirectory(std::string("dumb-terminal") + (*choice ? "-asked" : ""));
    std::vector<std::string> arguments;
    if (*choice) arguments.push_back(choice);
    const Spawned run = spawn(dir, arguments, false, false, false, "", {"TERM=dumb"}, slave);
    ::close(slave);
    std::string sent;
    char buffer[4096];
    pollfd readable{master, POLLIN, 0};
    while (::poll(&readable, 1, 0) > 0 && (readable.revents & POLLIN)) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      sent.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(master);
    EXPECT_EQ(run.status, 69) << choice;
    EXPECT_EQ(run.stderrText,
              "torvek: cannot use the terminal: this terminal (TERM=dumb) cannot move the cursor; "
              "the terminal surface needs one that can\n");
    EXPECT_EQ(sent.find('\x1b'), std::string::npos);
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace torvek::testing
