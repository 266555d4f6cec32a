// Filling closed standard descriptors at the program's start.
#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace torvek {

namespace {

bool fillIfClosed(int fd, int mode) {
  if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
  // The lowest free descriptor is this one, since the ones below it are open or filled.
  const int opened = ::open("/dev/null", mode);
  if (opened >= 0 && opened != fd) {
    ::dup2(opened, fd);
    ::close(opened);
  }
  return true;
}

ClosedStreams foundAtStart;

}  // namespace

ClosedStreams openClosedStandardStreams() {
  ClosedStreams closed;
  closed.input = fillIfClosed(STDIN_FILENO, O_RDONLY);
  closed.output = fillIfClosed(STDOUT_FILENO, O_WRONLY);
  closed.error = fillIfClosed(STDERR_FILENO, O_WRONLY);
  foundAtStart = closed;
  return closed;
}

ClosedStreams closedStandardStreams() {
  return foundAtStart;
}

}  // namespace torvek
