// Recording stop signals for the surfaces to act on.
#include "platform/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/surface.h"

namespace torvek {

namespace {

// Written by the signal handler, so it must be lock-free; read with relaxed order, since it
// guards nothing but itself and long loops read it often.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
int wakePipe[2] = {-1, -1};

extern "C" void onStopSignal(int signal) {
  recordStopSignal(signal);
}

// The file-size limit is the kernel's SIGXFSZ sent to the writer itself: ignored, so that the
// write fails with EFBIG and the output reports it. One sent by anyone else ends the process
// as it would by default.
extern "C" void onFileSizeLimit(int signal, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_USER && info->si_pid == ::getpid()) return;
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void recordStopSignal(int signal) {
  const int savedErrno = errno;
  stopSignal.store(signal, std::memory_order_relaxed);
  if (wakePipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wakePipe[1], &byte, 1);
  }
  errno = savedErrno;
}

void installStopSignals() {
  if (wakePipe[0] >= 0) return;
  if (::pipe(wakePipe) == 0) {
    for (int fd : wakePipe) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
  struct sigaction limit {};
  limit.sa_sigaction = onFileSizeLimit;
  limit.sa_flags = SA_SIGINFO;
  sigemptyset(&limit.sa_mask);
  ::sigaction(SIGXFSZ, &limit, nullptr);
}

int pendingStopSignal() {
  return stopSignal.load(std::memory_order_relaxed);
}

int stopSignalFd() {
  return wakePipe[0];
}

void stopIfSignalled() {
  if (const int signal = stopSignal.load(std::memory_order_relaxed)) {
    throw ProgramExit{128 + signal};
  }
}

[[noreturn]] void endByStopSignal(int signal) {
  std::fflush(nullptr);
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);  // ignored after all, as by a debugger: the status says the same
}

}  // namespace torvek
