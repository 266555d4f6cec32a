// Checking, opening and writing the run's output files and folders.
#include "platform/output_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/surface.h"

namespace torvek {

namespace {

// Text gathered before it is sent without waiting for a pause.
constexpr std::size_t kGatherBytes = 64 * 1024;
// Links followed while naming a file, as the system itself allows.
constexpr int kMaxLinks = 40;

[[noreturn]] void refuse(int status, std::string message) {
  throw OutputError{status, std::move(message)};
}

std::string errorText(int error) {
  return std::strerror(error);
}

// Too many open files is the system's limit, not the output's fault.
int statusOf(int error) {
  return error == EMFILE || error == ENFILE ? exitstatus::kOsError : exitstatus::kCannotCreate;
}

// What a path names, as the system sees it: an existing file's device and inode, or, for one
// that does not exist yet, the nearest existing folder above it and the names still missing
// below that folder. Two spellings of one file give the same identity.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<std::string> missing;
  std::string base;  // the existing folder or file as spelled
  bool characterDevice = false;

  bool operator==(const Identity& other) const {
    return device == other.device && inode == other.inode && missing == other.missing;
  }
};

// The folder part and the last name of a path ("." for a bare name).
std::pair<std::string, std::string> splitPath(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::optional<Identity> identityOf(const std::string& path, int depth = 0) {
  if (depth > kMaxLinks || path.empty()) return std::nullopt;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    return Identity{info.st_dev, info.st_ino, {}, path, S_ISCHR(info.st_mode)};
  }
  if (errno != ENOENT) return std::nullopt;  // it cannot be opened either; the open says why
  // A link to nowhere names the file that writing through it would create.
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    if (target.front() != '/') target = splitPath(path).first + "/" + target;
    return identityOf(target, depth + 1);
  }
  const auto [parentPath, name] = splitPath(path);
  if (name.empty() || parentPath == path) return std::nullopt;
  std::optional<Identity> parent = identityOf(parentPath, depth + 1);
  if (!parent) return std::nullopt;
  if (name == ".") return parent;
  if (name == "..") {
    // Below a missing folder ".." only steps back over a name that does not exist yet.
    if (parent->missing.empty()) return std::nullopt;
    parent->missing.pop_back();
    return parent;
  }
  if (parent->missing.empty() && parent->base != parentPath) {
    // The folder was reached by stepping back over missing names: look again from there.
    return identityOf(parent->base + "/" + name, depth + 1);
  }
  parent->missing.push_back(name);
  return parent;
}

// The identity of the folder that holds the path.
std::optional<Identity> containerOf(const std::string& path, const std::optional<Identity>& self) {
  if (self && !self->missing.empty()) {
    Identity parent = *self;
    parent.missing.pop_back();
    return parent;
  }
  return identityOf(splitPath(path).first);
}

// 0, or the errno of the write that failed.
int writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

bool folderIsEmpty(int directoryFd, int& error) {
  const int copy = ::dup(directoryFd);
  DIR* listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (listing == nullptr) {
    error = errno;
    if (copy >= 0) ::close(copy);
    return false;
  }
  bool empty = true;
  while (const dirent* entry = ::readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  ::closedir(listing);
  error = 0;
  return empty;
}

}  // namespace

int folderTakesFiles(int directoryFd) {
  // Permission bits say little for root; creating a file tells the truth. An unnamed file has
  // no name that anything could be planted under.
  int fd = ::openat(directoryFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return 0;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  // Where the file system has no unnamed files: a probe that is never a link's target, made
  // only if its name is free, and removed at once.
  const std::string probe = ".torvek-probe-" + std::to_string(::getpid());
  fd = ::openat(directoryFd, probe.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC,
                0600);
  if (fd < 0) return errno;
  ::close(fd);
  ::unlinkat(directoryFd, probe.c_str(), 0);
  return 0;
}

// ---- OutputFile

OutputFile::OutputFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {
  struct stat info {};
  regular_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputFile::write(std::string_view text) {
  if (failed_ || fd_ < 0) return;
  pending_.append(text);
  if (pending_.size() >= kGatherBytes) {
    const std::size_t lineEnd = pending_.rfind('\n');
    send(lineEnd == std::string::npos ? pending_.size() : lineEnd + 1);
  }
}

void OutputFile::flush() {
  if (!failed_ && fd_ >= 0) send(pending_.size());
}

void OutputFile::flushWholeLines() {
  if (failed_ || fd_ < 0) return;
  const std::size_t lineEnd = pending_.rfind('\n');
  send(lineEnd == std::string::npos ? 0 : lineEnd + 1);
  pending_.clear();
  // A line sent unfinished at a pause (a prompt) is taken back too: the file ends at a line end.
  if (regular_ && sent_ != sentLineEnd_ && ::ftruncate(fd_, sentLineEnd_) == 0) {
    sent_ = sentLineEnd_;
  }
}

void OutputFile::close() {
  if (fd_ < 0) return;
  if (!failed_) flush();
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && !failed_) fail(errno);
}

void OutputFile::send(std::size_t size) {
  if (size == 0) return;
  if (const int error = writeAll(fd_, pending_.data(), size)) fail(error);
  const std::size_t lineEnd = pending_.rfind('\n', size - 1);
  if (lineEnd != std::string::npos) sentLineEnd_ = sent_ + static_cast<long long>(lineEnd) + 1;
  sent_ += static_cast<long long>(size);
  pending_.erase(0, size);
}

void OutputFile::fail(int error) {
  failed_ = true;
  pending_.clear();
  // What reached the file of a half-sent line is taken back: the file ends at a line end.
  if (regular_ && fd_ >= 0) [[maybe_unused]]
    const int ignored = ::ftruncate(fd_, sentLineEnd_);
  refuse(exitstatus::kCannotCreate, "cannot write " + path_ + ": " + errorText(error));
}

// ---- OutputFolder

OutputFolder::OutputFolder(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

OutputFolder::~OutputFolder() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputFolder::writeWhole(const std::string& name, std::string_view contents) {
  const std::string partial = "." + name + ".part";
  const int fd =
      ::openat(fd_, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  int error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    error = writeAll(fd, contents.data(), contents.size());
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::renameat(fd_, partial.c_str(), fd_, name.c_str()) != 0) error = errno;
    if (error != 0) ::unlinkat(fd_, partial.c_str(), 0);
  }
  if (error != 0)
    refuse(statusOf(error), "cannot write " + path_ + "/" + name + ": " + errorText(error));
}

// ---- Outputs

namespace {

// What opening has done so far, undone when a later output fails.
struct Opening {
  std::vector<std::pair<std::string, int>> files;    // path, descriptor
  std::vector<std::pair<std::string, int>> folders;  // path, descriptor
  std::vector<std::string> createdFiles;
  std::vector<std::string> createdFolders;

  void undo() {
    for (auto& [path, fd] : files) ::close(fd);
    for (auto& [path, fd] : folders) ::close(fd);
    for (const std::string& path : createdFiles) ::unlink(path.c_str());
    for (const std::string& path : createdFolders) ::rmdir(path.c_str());
  }
};

void checkNames(const OutputPlan& plan) {
  struct Named {
    const OutputRequest* request;
    bool output;
    std::optional<Identity> identity;
  };
  std::vector<Named> named;
  for (const OutputRequest& input : plan.inputs) {
    if (input.path != "-") named.push_back({&input, false, identityOf(input.path)});
  }
  for (const OutputRequest& output : plan.outputs) {
    named.push_back({&output, true, identityOf(output.path)});
  }
  for (std::size_t i = 0; i < named.size(); ++i) {
    for (std::size_t j = i + 1; j < named.size(); ++j) {
      const Named& a = named[i];
      const Named& b = named[j];
      if (!(a.output || b.output) || !a.identity || !b.identity) continue;
      // Writing one device twice (/dev/null, a terminal) overwrites nothing.
      if (a.identity->characterDevice || !(*a.identity == *b.identity)) continue;
      refuse(exitstatus::kUsage, a.request->option + " and " + b.request->option +
                                     " name the same file (" + b.request->path + ")");
    }
  }
  for (const Named& folder : named) {
    if (!folder.output || folder.request->kind != OutputKind::Folder || !folder.identity) continue;
    for (const Named& other : named) {
      if (&other == &folder) continue;
      const std::optional<Identity> container = containerOf(other.request->path, other.identity);
      if (container && *container == *folder.identity) {
        refuse(exitstatus::kUsage, other.request->option + " " + other.request->path +
                                       " lies inside the " + folder.request->option + " folder " +
                                       folder.request->path);
      }
    }
  }
}

void openFolder(const OutputRequest& request, Opening& opening) {
  const char* path = request.path.c_str();
  struct stat info {};
  const bool existed = ::lstat(path, &info) == 0;
  if (!existed) {
    if (::mkdir(path, 0777) != 0) {
      refuse(statusOf(errno), "cannot create the folder " + request.path + ": " + errorText(errno));
    }
    opening.createdFolders.push_back(request.path);
  }
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOTDIR) {
      refuse(exitstatus::kCannotCreate, request.option + " " + request.path + " is not a folder");
    }
    refuse(statusOf(errno), "cannot open the folder " + request.path + ": " + errorText(errno));
  }
  opening.folders.emplace_back(request.path, fd);
  int error = 0;
  if (existed && !folderIsEmpty(fd, error)) {
    if (error != 0) {
      refuse(exitstatus::kCannotCreate,
             "cannot read the folder " + request.path + ": " + errorText(error));
    }
    refuse(exitstatus::kCannotCreate, "the " + request.option + " folder " + request.path +
                                          " is not empty; name a new or empty folder");
  }
  if (const int refused = folderTakesFiles(fd)) {
    refuse(statusOf(refused),
           "cannot write to the folder " + request.path + ": " + errorText(refused));
  }
}

void openFile(const OutputRequest& request, Opening& opening) {
  const char* path = request.path.c_str();
  struct stat info {};
  const bool existed = ::stat(path, &info) == 0;
  // Not truncated yet: an existing file keeps its contents until every output has passed.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) refuse(statusOf(errno), "cannot write " + request.path + ": " + errorText(errno));
  opening.files.emplace_back(request.path, fd);
  if (!existed) opening.createdFiles.push_back(request.path);
}

}  // namespace

Outputs Outputs::open(const OutputPlan& plan) {
  checkNames(plan);
  Opening opening;
  try {
    for (const OutputRequest& request : plan.outputs) {
      if (request.kind == OutputKind::Folder) openFolder(request, opening);
    }
    for (const OutputRequest& request : plan.outputs) {
      if (request.kind == OutputKind::File) openFile(request, opening);
    }
    for (const auto& [path, fd] : opening.files) {
      struct stat info {};
      if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) {
        refuse(statusOf(errno), "cannot write " + path + ": " + errorText(errno));
      }
    }
  } catch (const OutputError&) {
    opening.undo();
    throw;
  }
  Outputs outputs;
  outputs.createdFiles_ = std::move(opening.createdFiles);
  outputs.createdFolders_ = std::move(opening.createdFolders);
  std::size_t file = 0;
  std::size_t folder = 0;
  for (const OutputRequest& request : plan.outputs) {
    if (request.kind == OutputKind::File) {
      const auto& [path, fd] = opening.files[file++];
      outputs.fileOptions_.push_back(request.option);
      outputs.files_.push_back(std::make_unique<OutputFile>(path, fd));
    } else {
      const auto& [path, fd] = opening.folders[folder++];
      outputs.folderOptions_.push_back(request.option);
      outputs.folders_.push_back(std::make_unique<OutputFolder>(path, fd));
    }
  }
  return outputs;
}

OutputFile* Outputs::file(std::string_view option) const {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (fileOptions_[i] == option) return files_[i].get();
  }
  return nullptr;
}

OutputFolder* Outputs::folder(std::string_view option) const {
  for (std::size_t i = 0; i < folders_.size(); ++i) {
    if (folderOptions_[i] == option) return folders_[i].get();
  }
  return nullptr;
}

void Outputs::flush() {
  for (auto& file : files_) file->flush();
}

void Outputs::flushWholeLines() {
  for (auto& file : files_) {
    try {
      file->flushWholeLines();
    } catch (const OutputError&) {
      // Already on the way out with its own message; the file was cut to its last line.
    }
  }
}

void Outputs::discard() {
  files_.clear();
  folders_.clear();
  for (const std::string& path : createdFiles_) ::unlink(path.c_str());
  for (const std::string& path : createdFolders_) ::rmdir(path.c_str());
  createdFiles_.clear();
  createdFolders_.clear();
}

void Outputs::close() {
  std::optional<OutputError> first;
  for (auto& file : files_) {
    try {
      file->close();
    } catch (const OutputError& error) {
      if (!first) first = error;
    }
  }
  if (first) throw *first;
}

}  // namespace torvek
