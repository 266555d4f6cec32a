// The studio's server loop: one thread and poll(). Every socket is non-blocking, every
// connection has one deadline (its whole request's head, then its whole answer), a file is sent
// from disk a block at a time, and the stop signals' pipe is polled beside the sockets.
#include "app/studio_server.h"

#ifndef __EMSCRIPTEN__

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "app/studio_command.h"
#include "platform/stop_signals.h"

namespace torvek::app {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kBlock = 65536;                   // of a file, read and sent at a time
constexpr std::chrono::milliseconds kAcceptPause{100};  // out of descriptors: wait a moment

// What a request is answered with: a status and a short text, or a file.
struct Answer {
  int status = 200;
  const char* reason = "OK";
  std::string type = "text/plain; charset=utf-8";
  std::string text;
  int file = -1;  // open, regular; sent after the head unless `headOnly`
  off_t size = 0;
  bool headOnly = false;
};

Answer refusal(int status, const char* reason, bool headOnly = false) {
  Answer a;
  a.status = status;
  a.reason = reason;
  a.text = std::to_string(status) + " " + reason + "\n";
  a.size = static_cast<off_t>(a.text.size());
  a.headOnly = headOnly;
  return a;
}

std::string lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The value of the request's one Host line, or nothing when there is none, more than one, or a
// line that is not a header.
std::optional<std::string> hostOf(const std::string& head, std::size_t from) {
  std::optional<std::string> host;
  while (from < head.size()) {
    std::size_t end = head.find("\r\n", from);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(from, end - from);
    from = end + 2;
    const std::size_t colon = line.find(':');
    // A continued line or a line without a name is no header.
    if (line.empty() || line[0] == ' ' || line[0] == '\t' || colon == std::string::npos ||
        colon == 0) {
      return std::nullopt;
    }
    if (lowered(line.substr(0, colon)) != "host") continue;
    if (host) return std::nullopt;
    host = trimmed(line.substr(colon + 1));
  }
  return host;
}

// The answer to a request's head (without its blank line).
Answer answerRequest(const std::string& head, const StudioSite& site) {
  const std::size_t lineEnd = std::min(head.find("\r\n"), head.size());
  const std::string line = head.substr(0, lineEnd);
  const std::size_t space1 = line.find(' ');
  const std::size_t space2 = line.find(' ', space1 == std::string::npos ? 0 : space1 + 1);
  if (space1 == std::string::npos || space2 == std::string::npos) {
    return refusal(400, "Bad Request");
  }
  const std::optional<std::string> host = hostOf(head, lineEnd + 2);
  if (!host) return refusal(400, "Bad Request");
  if (!studioHostAllowed(*host, site.port)) return refusal(421, "Misdirected Request");
  const std::string method = line.substr(0, space1);
  const std::string target = line.substr(space1 + 1, space2 - space1 - 1);
  const bool headOnly = method == "HEAD";
  if (method != "GET" && !headOnly) return refusal(405, "Method Not Allowed");
  const std::optional<std::string> name = studioFileOf(target, site.names);
  if (!name) {
    const bool outside = target.find('%') != std::string::npos ||
                         target.find("..") != std::string::npos || target.rfind('/', 0) != 0 ||
                         target.find('/', 1) != std::string::npos;
    return outside ? refusal(403, "Forbidden", headOnly) : refusal(404, "Not Found", headOnly);
  }
  // Opened without waiting (a FIFO in its place has no writer) and served only while it is a
  // regular file, not a link, a folder or a device.
  const std::string path = site.root + "/" + *name;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return refusal(404, "Not Found", headOnly);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return refusal(404, "Not Found", headOnly);
  }
  Answer a;
  a.type = studioContentType(*name);
  a.size = info.st_size;
  a.headOnly = headOnly;
  if (headOnly) {
    ::close(fd);
  } else {
    a.file = fd;
  }
  return a;
}

std::string answerHead(const Answer& a) {
  std::string out = "HTTP/1.1 " + std::to_string(a.status) + " " + a.reason + "\r\n";
  out += "Content-Type: " + a.type + "\r\n";
  out += "Content-Length: " + std::to_string(a.size) + "\r\n";
  out += "Cache-Control: no-cache\r\nX-Content-Type-Options: nosniff\r\n";
  out += "Connection: close\r\n\r\n";
  if (!a.headOnly) out += a.text;
  return out;
}

struct Connection {
  int fd = -1;
  Clock::time_point opened, deadline;
  bool answering = false;
  std::string in;   // the request so far
  std::string out;  // what is to be sent next, from `sent` on
  std::size_t sent = 0;
  int file = -1;  // the file whose bytes follow, from `offset` to `size`
  off_t offset = 0, size = 0;
};

class Server {
 public:
  Server(int listener, const StudioSite& site, const ServerLimits& limits)
      : listener_(listener), site_(site), limits_(limits) {}
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server() {
    for (Connection& c : connections_) close(c);
  }

  int run();

 private:
  void close(Connection& c);
  void read(Connection& c);
  void answer(Connection& c, const Answer& a);
  void write(Connection& c);
  void acceptAll();
  void evictOne();
  void expire(Clock::time_point now);
  int pollTimeout(Clock::time_point now) const;

  int listener_;
  const StudioSite& site_;
  const ServerLimits& limits_;
  std::vector<Connection> connections_;
  Clock::time_point acceptPausedUntil_{};
};

void Server::close(Connection& c) {
  if (c.file >= 0) ::close(c.file);
  if (c.fd >= 0) ::close(c.fd);
  c.file = c.fd = -1;
}

void Server::read(Connection& c) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n < 0) return close(c);
    if (n == 0) {
      // Closed on its side before its head was whole: a part is told it is no request.
      if (c.in.empty()) return close(c);
      return answer(c, refusal(400, "Bad Request"));
    }
    const std::size_t from = c.in.size() < 3 ? 0 : c.in.size() - 3;
    c.in.append(buffer, static_cast<std::size_t>(n));
    const std::size_t end = c.in.find("\r\n\r\n", from);
    if (end != std::string::npos && end < limits_.headBytes) {
      return answer(c, answerRequest(c.in.substr(0, end), site_));
    }
    if (c.in.size() >= limits_.headBytes) {
      return answer(c, refusal(431, "Request Header Fields Too Large"));
    }
  }
}

void Server::answer(Connection& c, const Answer& a) {
  c.answering = true;
  c.deadline = Clock::now() + limits_.answerTime;
  std::string().swap(c.in);
  c.out = answerHead(a);
  c.sent = 0;
  c.file = a.file;
  c.offset = 0;
  c.size = a.file >= 0 ? a.size : 0;
  write(c);
}

void Server::write(Connection& c) {
  for (;;) {
    if (c.sent < c.out.size()) {
      const ssize_t n =
          ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) return close(c);
      c.sent += static_cast<std::size_t>(n);
      continue;
    }
    if (c.file < 0 || c.offset >= c.size) return close(c);  // all of it sent
    c.out.resize(static_cast<std::size_t>(std::min<off_t>(kBlock, c.size - c.offset)));
    const ssize_t n = ::pread(c.file, c.out.data(), c.out.size(), c.offset);
    if (n < 0 && errno == EINTR) continue;
    // Shortened while it was sent: the client sees a body shorter than its length.
    if (n <= 0) return close(c);
    c.out.resize(static_cast<std::size_t>(n));
    c.offset += n;
    c.sent = 0;
  }
}

// Closes the oldest connection that has not sent its request, or the oldest of all.
void Server::evictOne() {
  if (connections_.empty()) return;
  auto older = [](const Connection& a, const Connection& b) {
    if (a.answering != b.answering) return !a.answering;
    return a.opened < b.opened;
  };
  auto victim = std::min_element(connections_.begin(), connections_.end(), older);
  close(*victim);
  connections_.erase(victim);
}

void Server::acceptAll() {
  for (std::size_t i = 0; i < limits_.connections; ++i) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if ((errno == EMFILE || errno == ENFILE) && !connections_.empty()) {
        evictOne();
        continue;
      }
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        acceptPausedUntil_ = Clock::now() + kAcceptPause;
      }
      return;
    }
    if (connections_.size() >= limits_.connections) evictOne();
    Connection c;
    c.fd = fd;
    c.opened = Clock::now();
    c.deadline = c.opened + limits_.headTime;
    connections_.push_back(std::move(c));
    // Its request has usually come with it.
    read(connections_.back());
    if (connections_.back().fd < 0) connections_.pop_back();
  }
}

void Server::expire(Clock::time_point now) {
  for (Connection& c : connections_) {
    if (c.fd < 0 || now < c.deadline) continue;
    if (!c.answering) {
      // Told why, if it listens; not waited for.
      const std::string out = answerHead(refusal(408, "Request Timeout"));
      [[maybe_unused]] const ssize_t n =
          ::send(c.fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    close(c);
  }
}

int Server::pollTimeout(Clock::time_point now) const {
  std::optional<Clock::time_point> next;
  for (const Connection& c : connections_) {
    if (!next || c.deadline < *next) next = c.deadline;
  }
  if (acceptPausedUntil_ > now && (!next || acceptPausedUntil_ < *next)) {
    next = acceptPausedUntil_;
  }
  int wait = -1;  // no deadline: until something comes
  if (next) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
    wait = static_cast<int>(std::clamp<decltype(left)>(left, 0, 1 << 30));
  }
  // Without the stop signals' pipe, a signal just before poll() is seen within a second.
  if (stopSignalFd() < 0 && (wait < 0 || wait > 1000)) wait = 1000;
  return wait;
}

int Server::run() {
  std::vector<pollfd> waits;
  for (;;) {
    if (const int signal = pendingStopSignal()) return signal;
    const Clock::time_point now = Clock::now();
    waits.clear();
    waits.push_back({stopSignalFd(), POLLIN, 0});
    waits.push_back({now >= acceptPausedUntil_ ? listener_ : -1, POLLIN, 0});
    for (const Connection& c : connections_) {
      waits.push_back({c.fd, static_cast<short>(c.answering ? POLLOUT : POLLIN), 0});
    }
    if (::poll(waits.data(), waits.size(), pollTimeout(now)) < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == ENOMEM) continue;
      return 0;
    }
    if (const int signal = pendingStopSignal()) return signal;
    for (std::size_t i = 0; i < connections_.size(); ++i) {
      Connection& c = connections_[i];
      if (waits[i + 2].revents == 0) continue;
      if (c.answering) {
        write(c);
      } else {
        read(c);
      }
    }
    expire(Clock::now());
    std::erase_if(connections_, [](const Connection& c) { return c.fd < 0; });
    if (waits[1].revents != 0) acceptAll();
  }
}

}  // namespace

bool studioHostAllowed(const std::string& host, int port) {
  std::string name = host, portText;
  if (!host.empty() && host[0] == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string::npos) return false;
    name = host.substr(0, close + 1);
    const std::string rest = host.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return false;
      portText = rest.substr(1);
      if (portText.empty()) return false;
    }
  } else if (const std::size_t colon = host.find(':'); colon != std::string::npos) {
    name = host.substr(0, colon);
    portText = host.substr(colon + 1);
    if (portText.empty()) return false;
  }
  name = lowered(name);
  if (name != "127.0.0.1" && name != "localhost" && name != "[::1]") return false;
  if (portText.empty()) return port == 80;
  if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  return std::stoi(portText) == port;
}

int serveStudio(int listener, const StudioSite& site, const ServerLimits& limits) {
  Server server(listener, site, limits);
  return server.run();
}

}  // namespace torvek::app

#endif
