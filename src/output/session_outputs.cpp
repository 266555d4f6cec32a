// Opening and closing the session's outputs together.
#include "output/session_outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace torvek {

SessionOutputs::SessionOutputs(const Options& options) {
  try {
    if (!options.csvPath.empty()) {
      csvFile_ = std::make_unique<FileSink>(options.csvPath);
      csv_ = std::make_unique<CsvTableWriter>(*csvFile_);
      observers_.push_back(csv_.get());
    }
    if (!options.recordPath.empty()) {
      recordFile_ = std::make_unique<FileSink>(options.recordPath);
      record_ = std::make_unique<KeyRecorder>(*recordFile_);
      observers_.push_back(record_.get());
    }
    if (!options.picturesDirectory.empty()) {
      if (preparePictureFolder(options.picturesDirectory)) {
        createdFolder_ = options.picturesDirectory;
      }
      folder_ = std::make_unique<PictureFolder>(options.picturesDirectory);
      pictures_ = std::make_unique<PictureWriter>(*folder_);
      observers_.push_back(pictures_.get());
    }
  } catch (const OutputError&) {
    discard();
    throw;
  }
}

SessionOutputs::~SessionOutputs() = default;

void SessionOutputs::discard() {
  if (csvFile_) csvFile_->discard();
  if (recordFile_) recordFile_->discard();
  if (!createdFolder_.empty()) ::rmdir(createdFolder_.c_str());
  createdFolder_.clear();
}

void SessionOutputs::close() {
  if (csvFile_) csvFile_->close();
  if (recordFile_) recordFile_->close();
}

std::string sameFileAmong(const std::vector<std::string>& paths) {
  namespace fs = std::filesystem;
  const auto same = [](const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0) {
      return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    std::error_code error;
    const fs::path x = fs::weakly_canonical(fs::absolute(a), error);
    const fs::path y = fs::weakly_canonical(fs::absolute(b), error);
    return x == y;
  };
  for (std::size_t i = 0; i < paths.size(); ++i) {
    for (std::size_t j = i + 1; j < paths.size(); ++j) {
      if (paths[i].empty() || paths[j].empty() || paths[i] == "-" || paths[j] == "-") continue;
      if (same(paths[i], paths[j])) return paths[i] + " and " + paths[j];
    }
  }
  return {};
}

}  // namespace torvek
