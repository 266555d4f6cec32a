// The terminal surface: raw input through termios, the self-pipe that wakes the key wait on a
// resize or a stop signal, and the signal handlers that give the terminal back when the process
// is ended or stopped, and take it again when it continues.
#include "platform/terminal_surface.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/stop_signals.h"
#include "platform/terminal_capability.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_renderer.h"

namespace torvek {
namespace {

using Clock = std::chrono::steady_clock;

// ESC with nothing behind it for this long is the Esc key, not the start of a sequence.
constexpr auto kEscapeTimeout = std::chrono::milliseconds(50);
// The pause of the fatal stop before it discards the keys typed in haste.
constexpr auto kShortPause = std::chrono::milliseconds(300);

// Alternate screen, autowrap off (the renderer relies on it), cursor shown.
constexpr std::string_view kEnterSequence = "\x1b[?1049h\x1b[?7l\x1b[?25h";
// Default colours, the alternate screen cleared (a terminal without one keeps a blank screen
// rather than the last picture), autowrap and cursor back on, the main screen back.
constexpr char kRestoreSequence[] = "\x1b[0m\x1b[H\x1b[2J\x1b[?7h\x1b[?25h\x1b[?1049l";
// The cursor at the waits: shown while a line is typed, hidden at the single-key waits.
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";

// Every signal whose default is to end the process (SIGKILL aside, which cannot be caught);
// the real-time signals are added when the handlers are installed.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                  SIGPROF, SIGIO,   SIGPWR,    SIGSYS};
// The stop signals (stop_signals.h): they end the run, not the process, so that main writes out
// every output and gives the terminal back by the normal way, and then ends by the signal.
constexpr int kStopSignals[] = {SIGHUP, SIGINT, SIGTERM};
// The signals that the program has always taken over, even from an ignoring parent; the others
// stay ignored when they were (nohup, a shell's background job).
constexpr int kAlwaysHandled[] = {SIGHUP, SIGINT, SIGTERM, SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

// What the signal handlers need. A handler can reach nothing but static storage, so this one
// record is the exception to keeping state in objects; it is written only while no handler is
// installed, except for the flags.
struct SignalRecord {
  termios saved{};
  termios raw{};
  volatile sig_atomic_t armed = 0;      // the terminal is ours and must be given back
  volatile sig_atomic_t suspended = 0;  // given back for a stop, to be taken again
  volatile sig_atomic_t resized = 0;    // SIGWINCH or SIGCONT came since the last redraw
  int wakeWrite = -1;                   // the write end of the self-pipe
};
SignalRecord signalRecord;

void writeFully(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd out{fd, POLLOUT, 0};
        ::poll(&out, 1, 100);
        continue;
      }
      return;  // the terminal is gone; nothing to show it on
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Async-signal-safe, as everything below that a handler calls: write(), tcsetattr(), flags.
void restoreTerminalState() {
  writeFully(STDOUT_FILENO, kRestoreSequence, sizeof kRestoreSequence - 1);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &signalRecord.saved);
}

void giveBackTerminal() {
  if (!signalRecord.armed) return;
  signalRecord.armed = 0;
  if (!signalRecord.suspended) restoreTerminalState();
  signalRecord.suspended = 0;
}

void wake() {
  const char byte = 'w';
  [[maybe_unused]] const ssize_t ignored = ::write(signalRecord.wakeWrite, &byte, 1);
}

// Raw mode and the alternate screen again, and a whole redraw at the next chance: after a
// stop, or a continue the program did not see coming (SIGSTOP), the terminal is the shell's.
void takeTerminalAgain() {
  if (!signalRecord.armed) return;
  signalRecord.suspended = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &signalRecord.raw);
  writeFully(STDOUT_FILENO, kEnterSequence.data(), kEnterSequence.size());
  signalRecord.resized = 1;
  wake();
}

// A stop signal: recorded for the run to end at its key wait (woken at once) or within a few
// steps of long work; the terminal stays raw until the restore.
extern "C" void onStopRequest(int signal) {
  const int savedErrno = errno;
  recordStopSignal(signal);
  wake();
  errno = savedErrno;
}

// Any other ending signal cannot wait for the run: it may come from inside a step that went
// wrong, and after it nothing of the run can be trusted. The outputs keep what they sent at the
// last pause. Gives the terminal back, then lets the signal do what it does by default (end the
// process, with a core for a crash), so that the parent sees how the program ended.
extern "C" void onEndingSignal(int signal, siginfo_t* info, void*) {
  // The file-size limit sends SIGXFSZ to the writer itself; the write fails and is reported.
  if (signal == SIGXFSZ && info != nullptr && info->si_code == SI_USER &&
      info->si_pid == ::getpid()) {
    return;
  }
  giveBackTerminal();
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // blocked in this handler; delivered when it returns
}

// Ctrl+Z from another terminal, or kill -TSTP: the shell gets its terminal back for the stop.
extern "C" void onStop(int signal) {
  const int savedErrno = errno;
  if (signalRecord.armed && !signalRecord.suspended) {
    restoreTerminalState();
    signalRecord.suspended = 1;
  }
  ::signal(signal, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signal);
  ::raise(signal);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the stop happens here
  // Continued.
  struct sigaction again {};
  again.sa_handler = onStop;
  sigemptyset(&again.sa_mask);
  ::sigaction(signal, &again, nullptr);
  takeTerminalAgain();
  errno = savedErrno;
}

extern "C" void onContinue(int) {
  const int savedErrno = errno;
  takeTerminalAgain();
  errno = savedErrno;
}

extern "C" void onResize(int) {
  const int savedErrno = errno;
  signalRecord.resized = 1;
  wake();
  errno = savedErrno;
}

bool setNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
         ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

termios rawMode(termios mode) {
  mode.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  mode.c_oflag &= ~OPOST;
  mode.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cflag &= ~(CSIZE | PARENB);
  mode.c_cflag |= CS8;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

class TerminalSurface final : public Surface {
 public:
  ~TerminalSurface() override { restore(); }

  bool open(SurfaceFailure& failure);

  void present(const Frame& frame) override;
  std::optional<Key> nextKey(bool wait) override;
  void discardTypeAhead() override;
  void beep() override { writeFully(STDOUT_FILENO, "\a", 1); }
  void shortPause(const Frame& frame) override;
  void restore() override;
  bool endsByStopSignal() const override { return true; }

 private:
  TerminalSize size(int frameRows, int frameColumns) const;
  void show(const Frame& frame);
  void redrawAfterResize();
  void readInput();
  void flushDecoder();
  void drainWakePipe();

  bool open_ = false;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  void installHandlers();
  void removeHandlers();

  // Each signal taken over, with the action it had before.
  std::vector<std::pair<int, struct sigaction>> previous_;
  TerminalRenderer renderer_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  std::vector<Key> decoded_;
  Clock::time_point lastByte_;
  bool cursorShown_ = true;  // as the enter sequence leaves it
  std::string out_;
};

bool TerminalSurface::open(SurfaceFailure& failure) {
  failure.status = exitstatus::kUsage;
  std::string& error = failure.message;
  if (!::isatty(STDIN_FILENO)) {
    error = "standard input is not a terminal";
    return false;
  }
  if (!::isatty(STDOUT_FILENO)) {
    error = "standard output is not a terminal";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (!terminalAddressesCursor(term != nullptr ? term : "", terminfoDirectories())) {
    failure.status = exitstatus::kUnavailable;
    error = "this terminal (TERM=" + std::string(term) +
            ") cannot move the cursor; the terminal surface needs one that can";
    return false;
  }
  if (signalRecord.armed) {
    error = "the terminal is already in use";
    return false;
  }
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) {
    error = "cannot read the terminal's settings";
    return false;
  }
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) {
    if (errno == EMFILE || errno == ENFILE) failure.status = exitstatus::kOsError;
    error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  if (!setNonBlocking(pipeEnds[0]) || !setNonBlocking(pipeEnds[1])) {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    error = "cannot set up a pipe";
    return false;
  }
  wakeRead_ = pipeEnds[0];
  wakeWrite_ = pipeEnds[1];
  signalRecord.saved = saved;
  signalRecord.raw = rawMode(saved);
  signalRecord.resized = 0;
  signalRecord.suspended = 0;
  signalRecord.wakeWrite = wakeWrite_;
  signalRecord.armed = 1;
  installHandlers();

  ::tcsetattr(STDIN_FILENO, TCSANOW, &signalRecord.raw);
  writeFully(STDOUT_FILENO, kEnterSequence.data(), kEnterSequence.size());
  open_ = true;
  return true;
}

// The signals this surface answers while it has the terminal.
std::vector<int> handledSignals() {
  std::vector<int> signals(std::begin(kEndingSignals), std::end(kEndingSignals));
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  signals.push_back(SIGTSTP);
  signals.push_back(SIGCONT);
  signals.push_back(SIGWINCH);
  return signals;
}

void TerminalSurface::installHandlers() {
  for (int signal : handledSignals()) {
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    if (signal == SIGWINCH || signal == SIGCONT) {
      action.sa_handler = signal == SIGWINCH ? onResize : onContinue;
      action.sa_flags = SA_RESTART;
    } else if (std::find(std::begin(kStopSignals), std::end(kStopSignals), signal) !=
               std::end(kStopSignals)) {
      action.sa_handler = onStopRequest;
      action.sa_flags = SA_RESTART;
    } else if (signal == SIGTSTP) {
      action.sa_handler = onStop;
      action.sa_flags = SA_RESTART;
    } else {
      action.sa_sigaction = onEndingSignal;
      action.sa_flags = SA_SIGINFO;
    }
    struct sigaction before = {};
    if (::sigaction(signal, nullptr, &before) != 0) continue;
    const bool always = std::find(std::begin(kAlwaysHandled), std::end(kAlwaysHandled), signal) !=
                        std::end(kAlwaysHandled);
    if (!always && !(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN) continue;
    if (::sigaction(signal, &action, nullptr) == 0) previous_.emplace_back(signal, before);
  }
}

void TerminalSurface::removeHandlers() {
  for (const auto& [signal, before] : previous_) ::sigaction(signal, &before, nullptr);
  previous_.clear();
}

void TerminalSurface::restore() {
  if (!open_) return;
  open_ = false;
  // With the signals blocked no handler can run half-way through; one that came meanwhile is
  // delivered, with the action from before, once the terminal is given back.
  sigset_t blocked, previousMask;
  sigemptyset(&blocked);
  for (const auto& [signal, before] : previous_) sigaddset(&blocked, signal);
  ::sigprocmask(SIG_BLOCK, &blocked, &previousMask);
  giveBackTerminal();
  removeHandlers();
  signalRecord.wakeWrite = -1;
  ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

TerminalSize TerminalSurface::size(int frameRows, int frameColumns) const {
  winsize window{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_row > 0 && window.ws_col > 0) {
    return {window.ws_row, window.ws_col};
  }
  return {frameRows, frameColumns};  // a terminal that does not tell: take it as large enough
}

void TerminalSurface::show(const Frame& frame) {
  out_.clear();
  renderer_.render(frame, size(frame.rows, frame.columns), out_);
  // The terminal's own cursor stands where the frame's is; it is seen only while a line is
  // typed, as the window's is.
  if (frame.cursorShown != cursorShown_) {
    out_ += frame.cursorShown ? kShowCursor : kHideCursor;
    cursorShown_ = frame.cursorShown;
  }
  writeFully(STDOUT_FILENO, out_.data(), out_.size());
}

void TerminalSurface::present(const Frame& frame) {
  if (!open_) return;
  if (signalRecord.resized) {
    signalRecord.resized = 0;
    drainWakePipe();
    renderer_.invalidate();
  }
  show(frame);  // the renderer keeps what it needs for a redraw, not the frame
}

void TerminalSurface::redrawAfterResize() {
  signalRecord.resized = 0;
  drainWakePipe();
  out_.clear();
  renderer_.redraw(size(renderer_.frameRows(), renderer_.frameColumns()), out_);
  // After a stop and continue the enter sequence has shown the cursor again.
  if (!out_.empty()) out_ += cursorShown_ ? kShowCursor : kHideCursor;
  if (!out_.empty()) writeFully(STDOUT_FILENO, out_.data(), out_.size());
}

std::optional<Key> TerminalSurface::nextKey(bool wait) {
  if (!open_) return std::nullopt;
  for (;;) {
    stopIfSignalled();  // keys typed ahead do not hold a stop up
    if (!keys_.empty()) {
      const Key key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (signalRecord.resized) redrawAfterResize();
    int timeout = wait ? -1 : 0;
    if (decoder_.pending()) {
      const auto left = kEscapeTimeout - (Clock::now() - lastByte_);
      if (left <= Clock::duration::zero()) {
        flushDecoder();
        continue;
      }
      if (wait)
        timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    const int ready = ::poll(watched, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw ProgramExit{128 + SIGHUP};
    }
    if (watched[1].revents & POLLIN) drainWakePipe();  // the flag is seen at the loop's top
    if (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      readInput();
      continue;
    }
    if (ready == 0 && !wait) return std::nullopt;
  }
}

void TerminalSurface::shortPause(const Frame& frame) {
  if (!open_) return;
  present(frame);
  const auto end = Clock::now() + kShortPause;
  for (auto now = Clock::now(); now < end; now = Clock::now()) {
    pollfd wake{wakeRead_, POLLIN, 0};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
    if (::poll(&wake, 1, static_cast<int>(left.count())) > 0) drainWakePipe();
    stopIfSignalled();
    if (signalRecord.resized) redrawAfterResize();
  }
}

void TerminalSurface::readInput() {
  char buffer[512];
  const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // End of input or an error: the terminal hung up, as SIGHUP would also have said.
  if (count <= 0) throw ProgramExit{128 + SIGHUP};
  decoded_.clear();
  decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(count)), decoded_);
  keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
  lastByte_ = Clock::now();
}

void TerminalSurface::flushDecoder() {
  decoded_.clear();
  decoder_.flush(decoded_);
  keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
}

void TerminalSurface::discardTypeAhead() {
  if (!open_) return;
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  pollfd input{STDIN_FILENO, POLLIN, 0};
  char buffer[512];
  while (::poll(&input, 1, 0) > 0 && (input.revents & POLLIN) &&
         ::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  decoder_.reset();
  keys_.clear();
}

void TerminalSurface::drainWakePipe() {
  char buffer[64];
  while (::read(wakeRead_, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

std::unique_ptr<Surface> openTerminalSurface(SurfaceFailure& failure) {
  auto surface = std::make_unique<TerminalSurface>();
  if (!surface->open(failure)) return nullptr;
  return surface;
}

}  // namespace torvek
