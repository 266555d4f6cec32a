// The file is opened once, looked at through its descriptor (so that what is checked is what is
// read), and read whole, at most one byte more than a linkage file may have.
#include "reports/linkage_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace torvek::reports {

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  throw LinkageInputError{path + ": " + why};
}

}  // namespace

LinkageDocument readLinkageFile(const std::string& path, MechanismFiles mechanisms) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) refuse(path, std::string("cannot read the linkage file: ") + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    refuse(path, std::string("cannot read the linkage file: ") + std::strerror(errno));
  }
  if (S_ISDIR(info.st_mode)) refuse(path, "is a directory, not a linkage file");
  // A FIFO or a terminal is read as it comes; the descriptor is blocking again for that.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string text;
  const std::size_t most = kMaxLinkageFileBytes + 1;
  char buffer[65536];
  while (text.size() < most) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, most - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) refuse(path, std::string("cannot read the linkage file: ") + std::strerror(errno));
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  try {
    return reports::parseLinkageDocument(text, mechanisms);
  } catch (const LinkageFileError& e) {
    throw LinkageInputError{e.describe(path)};
  }
}

}  // namespace torvek::reports
