// The fixture of the end-to-end tests: runs of the real program headless, looked at snapshot by
// snapshot. A run's directory is removed when its test passes and kept, with its snapshots,
// when it fails.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/png_reader.h"
#include "support/run_program.h"

namespace torvek::testing {

// Inside a GoogleTest fixture the plain name Run is the framework's own member function.
using ProgramRun = Run;

// Row `row` (1-based) of a text snapshot without its trailing blanks; empty beyond the last row.
inline std::string snapshotRow(const std::string& snapshot, int row) {
  const std::vector<std::string> rows = snapshotRows(snapshot);
  return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[row - 1] : std::string();
}

// The 1-based index of the first snapshot from `from` on whose row `row` reads `text` (trailing
// blanks aside), or 0 when there is none.
inline std::size_t findSnapshot(const Run& run, int row, std::string_view text,
                                std::size_t from = 1) {
  for (std::size_t i = from; i <= run.snapshots.size(); ++i) {
    if (snapshotRow(run.snapshots[i - 1], row) == text) return i;
  }
  return 0;
}

// The part of a transcript after the first occurrence of `marker` (empty when it is missing).
inline std::string transcriptAfter(const std::string& transcript, std::string_view marker) {
  const std::size_t at = transcript.find(marker);
  return at == std::string::npos ? std::string() : transcript.substr(at + marker.size());
}

inline std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

class EndToEndTest : public ::testing::Test {
 protected:
  // Runs the program with this key script (and extra options) in a directory of its own.
  ProgramRun run(const std::string& keys, const std::vector<std::string>& extraArguments = {}) {
    ProgramRun result = runHeadless(nextName(), keys, extraArguments);
    directories_.push_back(result.directory);
    return result;
  }

  // A fresh directory for a run that needs its own arguments, cleaned up like the others.
  std::filesystem::path directory() {
    const std::filesystem::path dir = freshDirectory(nextName());
    directories_.push_back(dir);
    return dir;
  }

  void TearDown() override {
    for (const std::filesystem::path& dir : directories_) {
      if (HasFailure()) {
        std::cerr << "kept for inspection: " << dir.string() << "\n";
      } else {
        std::filesystem::remove_all(dir);
      }
    }
  }

 private:
  std::string nextName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                       std::to_string(directories_.size() + 1);
    for (char& ch : name) {
      if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-') ch = '_';
    }
    return name;
  }

  std::vector<std::filesystem::path> directories_;
};

}  // namespace torvek::testing
