// The headless surface.
#include "platform/headless_surface.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/frame_files.h"
#include "platform/stop_signals.h"

namespace torvek {

namespace {

void ensureWritableDirectory(const std::string& directory) {
  if (::mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot create snapshot directory " + directory + ": " +
                             std::strerror(errno));
  }
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw std::runtime_error("snapshot path " + directory + " is not a directory");
  }
  // Access checks say little for root; a probe file tells the truth and is removed at once.
  const std::string probe = directory + "/.torvek-probe-" + std::to_string(::getpid());
  std::FILE* file = std::fopen(probe.c_str(), "wb");
  if (file == nullptr) {
    throw std::runtime_error("cannot write to snapshot directory " + directory + ": " +
                             std::strerror(errno));
  }
  std::fclose(file);
  std::remove(probe.c_str());
}

void writeFile(const std::string& path, const std::string& contents) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool ok =
      file != nullptr && std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  if (file != nullptr && std::fclose(file) != 0) ok = false;
  if (!ok) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

}  // namespace

HeadlessSurface::HeadlessSurface(HeadlessOptions options)
    : keys_(std::move(options.keys)),
      snapshotDirectory_(std::move(options.snapshotDirectory)),
      transcriptPath_(std::move(options.transcriptPath)) {
  if (!snapshotDirectory_.empty()) ensureWritableDirectory(snapshotDirectory_);
  if (!transcriptPath_.empty()) {
    transcript_ = std::fopen(transcriptPath_.c_str(), "wb");
    if (transcript_ == nullptr) {
      throw std::runtime_error("cannot write transcript " + transcriptPath_ + ": " +
                               std::strerror(errno));
    }
  }
}

HeadlessSurface::~HeadlessSurface() {
  if (transcript_ != nullptr) std::fclose(transcript_);
}

void HeadlessSurface::present(const Frame& frame) {
  if (snapshotDirectory_.empty()) return;
  ++snapshots_;
  char name[32];
  std::snprintf(name, sizeof name, "/%04d", snapshots_);
  const std::string base = snapshotDirectory_ + name;
  writeFile(base + ".txt", frameText(frame));
  std::string error;
  if (!writeFramePng(base + ".png", frame, error)) throw std::runtime_error(error);
}

std::optional<Key> HeadlessSurface::nextKey(bool wait) {
  stopIfSignalled();
  if (next_ < keys_.size()) return keys_[next_++];
  if (wait) throw ProgramExit{exitstatus::kScriptEnded};
  return std::nullopt;
}

void HeadlessSurface::restore() {
  if (transcript_ != nullptr) {
    std::fclose(transcript_);
    transcript_ = nullptr;
  }
}

void HeadlessSurface::transcribe(std::string_view text) {
  if (transcript_ == nullptr) return;
  const std::string utf8 = cp437ToUtf8(text);
  std::fwrite(utf8.data(), 1, utf8.size(), transcript_);
}

void HeadlessSurface::transcribeLineEnd() {
  if (transcript_ != nullptr) std::fputc('\n', transcript_);
}

}  // namespace torvek
