// Running the real torvek binary headless with a key script, for the end-to-end tests.
#pragma once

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

// A fresh, empty directory under the system's temporary directory, removed by the caller.
std::filesystem::path freshDirectory(const std::string& name);

// Runs torvek --headless --keys keys.txt --snapshots snapshots --transcript transcript.txt
// (plus extra arguments) in a fresh directory of its own.
Run runHeadless(const std::string& name, const std::string& keys,
                const std::vector<std::string>& extraArguments = {});

// Runs the binary with exactly these arguments (no key script), from directory.
Run runArguments(const std::filesystem::path& directory, const std::vector<std::string>& arguments);

// Runs `/bin/sh -c script` from directory, with the binary's path as "$1" (for limits such as
// ulimit that only a shell sets). Standard input is /dev/null, standard error is captured.
Run runShell(const std::filesystem::path& directory, const std::string& script);

std::string readFile(const std::filesystem::path& path);

// The rows of a text snapshot, without their trailing blanks.
std::vector<std::string> snapshotRows(const std::string& snapshot);

}  // namespace torvek::testing
