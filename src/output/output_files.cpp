// The output files: opened before the session, flushed whole rows at a time.
#include "output/output_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace torvek {

namespace {

[[noreturn]] void refuse(const std::string& what, const std::string& path, int error) {
  throw OutputError{"cannot write " + what + " " + path + ": " + std::strerror(error)};
}

}  // namespace

FileSink::FileSink(std::string path) : path_(std::move(path)) {
  // Created anew where possible, so that a run that never starts can take its file back.
  descriptor_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  created_ = descriptor_ >= 0;
  if (descriptor_ < 0 && errno == EEXIST) {
    descriptor_ = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  }
  if (descriptor_ < 0) refuse("file", path_, errno);
  struct stat info {};
  if (::fstat(descriptor_, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(descriptor_);
    descriptor_ = -1;
    refuse("file", path_, EISDIR);
  }
}

FileSink::~FileSink() {
  try {
    close();
  } catch (const OutputError&) {
    // Past the end of the run there is nobody left to tell.
  }
}

void FileSink::flush() {
  if (descriptor_ < 0) return;
  std::size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t n = ::write(descriptor_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      pending_.erase(0, done);
      refuse("file", path_, error);
    }
    done += static_cast<std::size_t>(n);
  }
  pending_.clear();
}

void FileSink::close() {
  if (descriptor_ < 0) return;
  flush();
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (::close(descriptor) != 0 && errno != EINTR) refuse("file", path_, errno);
}

void FileSink::discard() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  pending_.clear();
  if (created_) ::unlink(path_.c_str());
  created_ = false;
}

bool preparePictureFolder(const std::string& folder) {
  const bool created = ::mkdir(folder.c_str(), 0777) == 0;
  if (!created) {
    if (errno != EEXIST) refuse("picture folder", folder, errno);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) refuse("picture folder", folder, errno);
    if (!S_ISDIR(info.st_mode)) refuse("picture folder", folder, ENOTDIR);
    // Pictures of an earlier run are never written over.
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) refuse("picture folder", folder, errno);
    bool empty = true;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") empty = false;
    }
    ::closedir(dir);
    if (!empty) {
      throw OutputError{"cannot write picture folder " + folder +
                        ": it is not empty (give a new or an empty folder)"};
    }
  }
  // Access checks say little for root; a probe file tells the truth and is removed at once.
  const std::string probe = folder + "/.torvek-probe-" + std::to_string(::getpid());
  const int descriptor = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) refuse("picture folder", folder, errno);
  ::close(descriptor);
  ::unlink(probe.c_str());
  return created;
}

}  // namespace torvek
