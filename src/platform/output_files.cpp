// Checking, opening and writing the run's output files and folders.
#include "platform/output_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "platform/standard_streams.h"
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

// The system out of memory is the program's own "Out of memory", not an output's failure.
void throwIfOutOfMemory(int error) {
  if (error == ENOMEM) throw std::bad_alloc();
}

std::string errorText(int error) {
  return std::strerror(error);
}

// Too many open files is the system's limit, not the output's fault.
int statusOf(int error) {
  throwIfOutOfMemory(error);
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

OutputFile::OutputFile(std::string path, int fd, std::string partial)
    : path_(std::move(path)), partial_(std::move(partial)), fd_(fd) {
  struct stat info {};
  regular_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  removePartial();
}

void OutputFile::removePartial() {
  if (!partial_.empty()) ::unlink(partial_.c_str());
  partial_.clear();
}

void OutputFile::abandon() {
  if (!partial_.empty()) {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    failed_ = true;
    pending_.clear();
    removePartial();
    return;
  }
  flushWholeLines();
}

void OutputFile::write(std::string_view text) {
  if (failed_ || fd_ < 0) return;
  pending_.append(text);
  if (pending_.size() >= kGatherBytes) {
    const std::size_t lineEnd = pending_.rfind('\n');
    send(lineEnd == std::string::npos ? pending_.size() : lineEnd + 1);
  }
}

void OutputFile::writeLines(const std::string_view* parts, std::size_t count) {
  if (failed_ || fd_ < 0) return;
  send(pending_.size());
  std::size_t first = 0;   // the first part not yet written whole
  std::size_t offset = 0;  // of it, the bytes already written
  while (true) {
    while (first < count && parts[first].size() == offset) {
      ++first;
      offset = 0;
    }
    if (first == count) break;
    iovec pieces[64];
    int n = 0;
    for (std::size_t i = first; i < count && n < 64; ++i, ++n) {
      const std::size_t skip = i == first ? offset : 0;
      pieces[n].iov_base = const_cast<char*>(parts[i].data() + skip);
      pieces[n].iov_len = parts[i].size() - skip;
    }
    const ssize_t written = ::writev(fd_, pieces, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) fail(written < 0 ? errno : EIO);
    auto rest = static_cast<std::size_t>(written);
    sent_ += static_cast<long long>(rest);
    while (rest > 0) {
      const std::size_t left = parts[first].size() - offset;
      if (rest < left) {
        // A part written in part: the file's last line end is the last one in what went.
        const std::string_view done = parts[first].substr(0, offset + rest);
        if (const std::size_t end = done.rfind('\n'); end != std::string_view::npos) {
          sentLineEnd_ = sent_ - static_cast<long long>(done.size() - end - 1);
        }
        offset += rest;
        rest = 0;
      } else {
        rest -= left;
        const std::string_view done = parts[first];
        if (const std::size_t end = done.rfind('\n'); end != std::string_view::npos) {
          sentLineEnd_ =
              sent_ - static_cast<long long>(rest) - static_cast<long long>(done.size() - end - 1);
        }
        ++first;
        offset = 0;
      }
    }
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
  if (!partial_.empty() && !failed_) {
    if (::rename(partial_.c_str(), path_.c_str()) != 0) fail(errno);
    partial_.clear();
  }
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
  if (!partial_.empty()) {
    // A whole file is whole or not there.
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    removePartial();
  } else if (regular_ && fd_ >= 0) {
    // What reached the file of a half-sent line is taken back: the file ends at a line end.
    [[maybe_unused]] const int ignored = ::ftruncate(fd_, sentLineEnd_);
  }
  throwIfOutOfMemory(error);
  refuse(exitstatus::kCannotCreate, "cannot write " + path_ + ": " + errorText(error));
}

// ---- OutputFileStream

OutputFileStream::OutputFileStream(OutputFile& file)
    : std::ostream(nullptr), file_(file), buffer_(file) {
  rdbuf(&buffer_);
  exceptions(std::ios::badbit);
}

OutputFileStream::Buffer::int_type OutputFileStream::Buffer::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const char text = traits_type::to_char_type(ch);
  file_.write(std::string_view(&text, 1));
  return ch;
}

std::streamsize OutputFileStream::Buffer::xsputn(const char* text, std::streamsize size) {
  file_.write(std::string_view(text, static_cast<std::size_t>(size)));
  return size;
}

int OutputFileStream::Buffer::sync() {
  file_.flush();
  return 0;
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
struct OpenedFile {
  std::string path;
  int fd = -1;
  std::string partial;  // a whole file's hidden name
  bool truncate = true;
};

struct Opening {
  std::vector<OpenedFile> files;
  std::vector<std::pair<std::string, int>> folders;  // path, descriptor
  std::vector<std::string> createdFiles;
  std::vector<std::string> createdFolders;

  void undo() {
    for (OpenedFile& file : files) {
      if (file.fd > STDERR_FILENO) ::close(file.fd);
      if (!file.partial.empty()) ::unlink(file.partial.c_str());
    }
    for (auto& [path, fd] : folders) {
      if (fd >= 0) ::close(fd);
    }
    for (const std::string& path : createdFiles) ::unlink(path.c_str());
    for (const std::string& path : createdFolders) ::rmdir(path.c_str());
  }
};

std::optional<Identity> identityOfDescriptor(int fd, const char* spelled) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return Identity{info.st_dev, info.st_ino, {}, spelled, S_ISCHR(info.st_mode)};
}

void checkNames(const OutputPlan& plan) {
  struct Named {
    const OutputRequest* request;
    bool output;
    std::optional<Identity> identity;
  };
  std::vector<Named> named;
  // Standard input is never written over, read by this run or not: a script piped in from a
  // file stays as it was.
  static const OutputRequest standardInput{"standard input", "-", OutputKind::File};
  const OutputRequest* readsStandardInput = &standardInput;
  for (const OutputRequest& input : plan.inputs) {
    if (input.path == "-") {
      readsStandardInput = &input;
    } else {
      named.push_back({&input, false, identityOf(input.path)});
    }
  }
  named.push_back({readsStandardInput, false, identityOfDescriptor(STDIN_FILENO, "-")});
  for (const OutputRequest& output : plan.outputs) {
    named.push_back({&output, true,
                     output.path == kStandardOutput ? identityOfDescriptor(STDOUT_FILENO, "-")
                                                    : identityOf(output.path)});
  }
  for (std::size_t i = 0; i < named.size(); ++i) {
    for (std::size_t j = i + 1; j < named.size(); ++j) {
      const Named& a = named[i];
      const Named& b = named[j];
      if (!(a.output || b.output) || !a.identity || !b.identity) continue;
      // Writing one device twice (/dev/null, a terminal) overwrites nothing.
      if (a.identity->characterDevice || !(*a.identity == *b.identity)) continue;
      const auto spelled = [](const Named& named) {
        if (named.request->path != "-") return named.request->option + " " + named.request->path;
        return std::string(named.output ? "standard output" : "standard input");
      };
      refuse(exitstatus::kUsage, a.request->option + " and " + b.request->option +
                                     " name the same file (" + spelled(a) + ", " + spelled(b) +
                                     ")");
    }
  }
  for (const Named& folder : named) {
    if (!folder.output || folder.request->kind != OutputKind::Folder || !folder.identity) continue;
    for (const Named& other : named) {
      if (&other == &folder || other.request->path == "-") continue;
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
  // Everything that needs memory comes before a folder is made or opened, so that it is always
  // listed to be removed or closed when a later output fails (room was made in open()).
  std::string created = request.path;
  auto& opened = opening.folders.emplace_back(request.path, -1);
  struct stat info {};
  const bool existed = ::lstat(path, &info) == 0;
  if (!existed) {
    if (::mkdir(path, 0777) != 0) {
      refuse(statusOf(errno), "cannot create the folder " + request.path + ": " + errorText(errno));
    }
    opening.createdFolders.push_back(std::move(created));
  }
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOTDIR) {
      refuse(exitstatus::kCannotCreate, request.option + " " + request.path + " is not a folder");
    }
    refuse(statusOf(errno), "cannot open the folder " + request.path + ": " + errorText(errno));
  }
  opened.second = fd;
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

// Standard output as an output: written where the program's caller sent it, never truncated.
void openStandardOutput(const OutputRequest& request, Opening& opening) {
  if (closedStandardStreams().output) {
    refuse(exitstatus::kCannotCreate,
           "cannot write to standard output (" + request.option + "): it is closed");
  }
  opening.files.push_back({"standard output", STDOUT_FILENO, {}, false});
}

// A whole file is written under a hidden name in the folder of the file it replaces (the
// file a link names, so that the link stays), and renamed at close.
bool openWholeFile(const OutputRequest& request, Opening& opening) {
  struct stat info {};
  if (::stat(request.path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) {
      refuse(exitstatus::kCannotCreate, request.option + " " + request.path + " is a folder");
    }
    return false;  // a device or a FIFO is written as it comes
  }
  std::string target = request.path;
  if (::lstat(request.path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    char* resolved = ::realpath(request.path.c_str(), nullptr);
    if (resolved == nullptr) {
      if (errno == ENOMEM) throw std::bad_alloc();
      return false;  // a link to nowhere is written through, as it comes
    }
    target = resolved;
    std::free(resolved);
  }
  // A file there that this user may not write is not replaced behind its back.
  if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) {
    refuse(statusOf(errno), "cannot write " + request.path + ": " + errorText(errno));
  }
  const auto [folder, name] = splitPath(target);
  std::string partial =
      (folder == "/" ? "/" : folder + "/") + "." + name + ".part-" + std::to_string(::getpid());
  // Listed before it is made, so that whatever fails after it removes it again.
  OpenedFile& opened = opening.files.emplace_back();
  opened.path = std::move(target);
  opened.truncate = false;
  opened.partial = std::move(partial);
  opened.fd = ::open(opened.partial.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (opened.fd < 0) {
    const int error = errno;
    opening.files.pop_back();  // not made: nothing to remove
    refuse(statusOf(error), "cannot write " + request.path + ": " + errorText(error));
  }
  struct stat old {};
  if (::stat(opened.path.c_str(), &old) == 0) ::fchmod(opened.fd, old.st_mode & 07777);
  return true;
}

void openFile(const OutputRequest& request, Opening& opening) {
  if (request.path == kStandardOutput) return openStandardOutput(request, opening);
  if (request.kind == OutputKind::WholeFile && openWholeFile(request, opening)) return;
  const char* path = request.path.c_str();
  struct stat info {};
  const bool existed = ::stat(path, &info) == 0;
  // Everything that needs memory comes before the file is made, so that it is always listed
  // to be removed again when a later output fails (room was made in open()).
  std::string created = request.path;
  OpenedFile& opened = opening.files.emplace_back();
  opened.path = request.path;
  // Not truncated yet: an existing file keeps its contents until every output has passed. Not
  // waited on either: a FIFO without a reader is refused rather than blocking the start.
  opened.fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (opened.fd < 0) {
    const int error = errno;
    opening.files.pop_back();
    if (error == ENXIO && existed && S_ISFIFO(info.st_mode)) {
      refuse(exitstatus::kUsage,
             request.option + " " + request.path + " is a FIFO that no program reads");
    }
    refuse(statusOf(error), "cannot write " + request.path + ": " + errorText(error));
  }
  if (!existed) opening.createdFiles.push_back(std::move(created));
  // Written as any file once open: a pipe's writes wait for its reader.
  const int flags = ::fcntl(opened.fd, F_GETFL);
  if (flags == -1 || ::fcntl(opened.fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    refuse(statusOf(errno), "cannot write " + request.path + ": " + errorText(errno));
  }
}

}  // namespace

Outputs Outputs::open(const OutputPlan& plan) {
  checkNames(plan);
  Opening opening;
  // Room for every entry first: once a file or folder is made, listing it needs no memory.
  opening.files.reserve(plan.outputs.size());
  opening.folders.reserve(plan.outputs.size());
  opening.createdFiles.reserve(plan.outputs.size());
  opening.createdFolders.reserve(plan.outputs.size());
  try {
    for (const OutputRequest& request : plan.outputs) {
      if (request.kind == OutputKind::Folder) openFolder(request, opening);
    }
    for (const OutputRequest& request : plan.outputs) {
      if (request.kind != OutputKind::Folder) openFile(request, opening);
    }
    for (const OpenedFile& file : opening.files) {
      struct stat info {};
      if (file.truncate && ::fstat(file.fd, &info) == 0 && S_ISREG(info.st_mode) &&
          ::ftruncate(file.fd, 0) != 0) {
        refuse(statusOf(errno), "cannot write " + file.path + ": " + errorText(errno));
      }
    }
  } catch (...) {
    opening.undo();
    throw;
  }
  Outputs outputs;
  try {
    std::size_t file = 0;
    std::size_t folder = 0;
    for (const OutputRequest& request : plan.outputs) {
      if (request.kind != OutputKind::Folder) {
        OpenedFile& opened = opening.files[file++];
        outputs.fileOptions_.push_back(request.option);
        outputs.files_.push_back(
            std::make_unique<OutputFile>(opened.path, opened.fd, opened.partial));
        opened.fd = -1;  // the file's own now
        opened.partial.clear();
      } else {
        auto& [path, fd] = opening.folders[folder++];
        outputs.folderOptions_.push_back(request.option);
        outputs.folders_.push_back(std::make_unique<OutputFolder>(path, fd));
        fd = -1;
      }
    }
  } catch (...) {
    outputs.files_.clear();
    outputs.folders_.clear();
    opening.undo();
    throw;
  }
  outputs.createdFiles_ = std::move(opening.createdFiles);
  outputs.createdFolders_ = std::move(opening.createdFolders);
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
      file->abandon();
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
