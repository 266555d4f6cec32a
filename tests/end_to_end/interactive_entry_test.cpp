// The interactive program's entry as a library (program/interactive_program.h), started as the
// browser's programs start it, without the command line's main: every run gives the exit
// status, standard output, standard error and output files of the real `torvek` given the same
// arguments, so that nothing of the interactive program is left in main.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/standard_streams.h"
#include "program/interactive_program.h"
#include "support/run_program.h"

namespace torvek::testing {

using program::runInteractiveProgram;
namespace {

namespace fs = std::filesystem;

// What one run leaves behind for comparison. The default status -1 is what a run that could not be
// started returns, and no case expects it, so such a run fails the test.
struct Outcome {
  int status = -1;
  std::string out, err;
  std::vector<std::string> files;  // the contents of the case's output files, in order
};

// A fresh directory holding the case's input files.
fs::path prepared(const std::string& name,
                  const std::vector<std::pair<std::string, std::string>>& inputs) {
  const fs::path directory = freshDirectory(name);
  // The temporary stream is closed at the end of the statement, so each input is complete on disk
  // before a program starts. Binary mode keeps the bytes of the key scripts as given.
  for (const auto& [file, text] : inputs) std::ofstream(directory / file, std::ios::binary) << text;
  return directory;
}

// Reads stdout.txt and stderr.txt by name, so both runners must redirect to exactly these files in
// the case's directory.
Outcome collected(int status, const fs::path& directory, const std::vector<std::string>& files) {
  Outcome outcome;
  outcome.status = status;
  outcome.out = readFile(directory / "stdout.txt");
  outcome.err = readFile(directory / "stderr.txt");
  for (const std::string& file : files) {
    // A missing file becomes "(none)", which keeps it distinct from an empty one.
    outcome.files.push_back(fs::exists(directory / file) ? readFile(directory / file) : "(none)");
  }
  return outcome;
}

Outcome ofBinary(const fs::path& directory, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& files) {
  Process process;
  process.argv = {TORVEK_BINARY};
  process.argv.insert(process.argv.end(), arguments.begin(), arguments.end());
  process.directory = directory;
  process.out = (directory / "stdout.txt").string();
  process.err = (directory / "stderr.txt").string();
  const pid_t pid = startProcess(process);
  if (pid < 0) return {};
  // The wait is an argument of the call, so it finishes before any output file is read.
  return collected(waitForExit(pid), directory, files);
}

// The entry in a child of this process, as the browser's main calls it, and its status as the
// child's exit status.
Outcome ofEntry(const fs::path& directory, const std::vector<std::string>& arguments,
                const std::vector<std::string>& files) {
  // From here the child holds a copy of the test process. It must leave through an exit and never
  // return, or it would go on running the tests itself.
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    const int out = ::open((directory / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((directory / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    // Status 125 is none of the statuses in the table, so a failed set-up cannot pass for a
    // result. The output files are opened before the chdir, so their paths still resolve from the
    // old working directory.
    if (out < 0 || err < 0 || in < 0 || ::chdir(directory.c_str()) != 0) ::_exit(125);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<std::string> texts = {"torvek"};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of texts, which must not grow or change after this. For
    // {"--help"} the count passed is 2, while argv has 3 entries with the closing null.
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    // Comes after the dup2 calls, so it meets descriptors 0 to 2 as already redirected.
    const ClosedStreams closed = openClosedStandardStreams();
    // std::exit flushes the C and C++ output buffers, as a return from main would; _exit here
    // could lose the end of stdout.txt.
    std::exit(runInteractiveProgram(static_cast<int>(texts.size()), argv.data(), closed));
  }
  return collected(waitForExit(pid), directory, files);
}

const char kSession[] =
    "\n0,0\n0,3\n4,0\n1,3\nN\n\n\n\n\n\n\n \nQ";  // the default session: 37 rows, the display, Q
const char kLinkage[] =
    R"({"torvek": 1, "linkage": {"a0": [0, 0], "a1": [0, 3], "b0": [4, 0], "b1": [1, 3],
        "p1": [0.5, 2]}, "motion": {"range": 90, "step": 15}})";
// The ground of 10 is longer than the other three together, 1 + 1 + 1 = 3, so the four lengths
// form no closed figure. The case expects status 65.
const char kCannotClose[] =
    R"({"torvek": 1, "linkage": {"lengths": {"ground": 10, "crank": 1, "coupler": 1,
        "rocker": 1}}})";

TEST(InteractiveEntryTest, GivesTheBinarysStatusOutputsAndFilesWithoutMain) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> inputs;  // files put in its directory
    std::vector<std::string> arguments;
    std::vector<std::string> files;  // output files compared
    int status;
  };
  const std::vector<Case> cases = {
      {"help", {}, {"--help"}, {}, 0},
      {"version", {}, {"--version"}, {}, 0},
      {"a wrong option", {}, {"--no-such-option"}, {}, 64},
      {"a missing key script", {}, {"--headless", "--keys", "missing.keys"}, {}, 64},
      {"a whole session with its outputs",
       {{"session.keys", kSession}},
       {"--headless", "--keys", "session.keys", "--transcript", "transcript.txt", "--csv",
        "table.csv", "--record", "typed.keys"},
       {"transcript.txt", "table.csv", "typed.keys"},
       0},
      {"a key script that runs out",
       {{"short.keys", "\n0,0\n"}},
       {"--headless", "--keys", "short.keys", "--transcript", "transcript.txt"},
       {"transcript.txt"},
       3},
      {"a linkage file's answers, then the script",
       {{"linkage.json", kLinkage}, {"rest.keys", "{ENTER}{ENTER}{ENTER}{ENTER}Q"}},
       {"--headless", "--linkage", "linkage.json", "--keys", "rest.keys", "--transcript",
        "transcript.txt"},
       {"transcript.txt"},
       0},
      {"a linkage file that is not one",
       {{"bad.json", "{\"torvek\": 1,"}},
       {"--headless", "--linkage", "bad.json"},
       {},
       64},
      {"lengths that cannot close",
       {{"open.json", kCannotClose}},
       {"--headless", "--linkage", "open.json"},
       {},
       65},
      {"an output that cannot be written",
       {{"session.keys", kSession}},
       {"--headless", "--keys", "session.keys", "--transcript", "no/such/folder/t.txt"},
       {},
       73},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each run gets its own directory with the same inputs, so neither can read or overwrite the
    // other's outputs.
    const fs::path forBinary = prepared("entry-binary", c.inputs);
    const fs::path forEntry = prepared("entry-library", c.inputs);
    const Outcome binary = ofBinary(forBinary, c.arguments, c.files);
    const Outcome entry = ofEntry(forEntry, c.arguments, c.files);
    // The binary is held to the table and the entry to the binary. Were both to fail to start,
    // their equal outcomes would still be caught here.
    EXPECT_EQ(binary.status, c.status) << binary.err;
    EXPECT_EQ(entry.status, binary.status) << entry.err;
    EXPECT_EQ(entry.out, binary.out);
    EXPECT_EQ(entry.err, binary.err);
    EXPECT_EQ(entry.files, binary.files);
    // Two missing files compare equal above, so each listed file must also be shown to exist.
    for (std::size_t i = 0; i < binary.files.size(); ++i) {
      EXPECT_NE(binary.files[i], "(none)") << c.files[i];
    }
    fs::remove_all(forBinary);
    fs::remove_all(forEntry);
  }
}

}  // namespace
}  // namespace torvek::testing
