// Running the real torvek binary headless with a key script, for the end-to-end tests.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace torvek::testing {

struct Run {
  int status = -1;  // exit status, or 128 + signal
  std::string stderrText;
  std::filesystem::path directory;     // holds keys.txt, snapshots/ and transcript.txt
  std::vector<std::string> snapshots;  // the text snapshots in order

  std::string transcript() const;
  std::string lastSnapshot() const { return snapshots.empty() ? std::string() : snapshots.back(); }
  std::filesystem::path snapshotPng(std::size_t index) const;  // 1-based
};

// A child process as the tests start it: the one place that does (the program itself, and the
// tools beside it such as tmux, Xvfb and xdotool).
struct Process {
  std::vector<std::string> argv;    // argv[0] is looked up on PATH unless it holds a '/'
  std::filesystem::path directory;  // where it starts; empty: this process's own folder
  // Its environment: `set` (NAME=VALUE), then this process's own but for the variables that
  // `set` gives and those named in `unset` (NAME).
  std::vector<std::string> set, unset;
  // Standard input, output and error: files by name (standard error appended to when
  // `appendErr`; an empty name: this process's own), descriptors of this process (a pipe's
  // end) where they are not negative, or closed.
  std::string in = "/dev/null", out = "/dev/null", err = "/dev/null";
  int inFd = -1, outFd = -1, errFd = -1;
  bool closeIn = false, closeOut = false, closeErr = false;
  bool appendErr = false;
  int fd3 = -1;  // when not negative, the child's descriptor 3
};

// Starts it and returns its process id, or -1 when it cannot be started.
pid_t startProcess(const Process& process);

// Waits for it to end: its exit status, or 128 + the signal that ended it.
int waitForExit(pid_t pid);

// An exit status from waitpid's, as waitForExit gives it.
int exitStatusOf(int waitStatus);

// A fresh, empty directory under the system's temporary directory, removed by the caller.
std::filesystem::path freshDirectory(const std::string& name);

// Runs torvek --headless --keys keys.txt --snapshots snapshots --transcript transcript.txt
// (plus extra arguments) in a fresh directory of its own.
Run runHeadless(const std::string& name, const std::string& keys,
                const std::vector<std::string>& extraArguments = {});

// Runs the binary with exactly these arguments (no key script), from directory.
Run runArguments(const std::filesystem::path& directory, const std::vector<std::string>& arguments);

// What a run of the binary wrote: its status and its standard output and error whole.
struct CapturedRun {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

// Runs the binary with these arguments from directory, its standard output and error caught in
// files there (removed afterwards).
CapturedRun runCaptured(const std::filesystem::path& directory,
                        const std::vector<std::string>& arguments);

// Runs `/bin/sh -c script` from directory, with the binary's path as "$1" (for limits such as
// ulimit that only a shell sets). Standard input is /dev/null, standard error is captured.
Run runShell(const std::filesystem::path& directory, const std::string& script);

std::string readFile(const std::filesystem::path& path);

// The rows of a text snapshot, without their trailing blanks.
std::vector<std::string> snapshotRows(const std::string& snapshot);

}  // namespace torvek::testing
