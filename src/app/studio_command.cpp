// The studio's own small web server: one listening socket on the loopback address, one request
// at a time, GET and HEAD of the files in the studio's folder and nothing else. A stop signal
// reaches the loop through a pipe, so that it ends between requests with the socket closed.
#include "app/studio_command.h"

#ifndef __EMSCRIPTEN__
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "reports/linkage_input.h"

#ifndef __EMSCRIPTEN__
extern char** environ;
#endif

namespace torvek::studio {

namespace {

constexpr int kUsage = 64;
constexpr int kUnavailable = 69;  // no studio here, or the port cannot be had
constexpr const char* kPage = "studio.html";

StudioError error(const std::string& message) {
  return StudioError{message};
}

#ifndef __EMSCRIPTEN__
int stopPipe[2] = {-1, -1};
volatile sig_atomic_t stopSignal = 0;

void onStop(int signal) {
  stopSignal = signal;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &byte, 1);
}

// The installed studio: PREFIX/share/torvek/studio beside PREFIX/bin/torvek; in the build tree,
// the browser build's staged studio.
std::string defaultRoot() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path installed =
        self.parent_path().parent_path() / "share" / "torvek" / "studio";
    if (std::filesystem::exists(installed / kPage, ec)) return installed.string();
  }
#ifdef TORVEK_STUDIO_BUILD_DIR
  if (std::filesystem::exists(std::filesystem::path(TORVEK_STUDIO_BUILD_DIR) / kPage, ec)) {
    return TORVEK_STUDIO_BUILD_DIR;
  }
#endif
  return {};
}

// The regular files directly in the folder: the only names ever served.
std::vector<std::string> listFiles(const std::string& root) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
    if (entry.is_regular_file(ec) && !entry.is_symlink(ec)) {
      names.push_back(entry.path().filename().string());
    }
  }
  return names;
}

bool sendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void respond(int fd, int status, const char* reason, const std::string& type,
             const std::string& body, bool head) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  out += "Content-Type: " + type + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += "Cache-Control: no-cache\r\nX-Content-Type-Options: nosniff\r\n";
  out += "Connection: close\r\n\r\n";
  if (!head) out += body;
  sendAll(fd, out.data(), out.size());
}

void refuse(int fd, int status, const char* reason, bool head) {
  respond(fd, status, reason, "text/plain; charset=utf-8",
          std::to_string(status) + " " + reason + "\n", head);
}

bool readWhole(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  text.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

// One request on a connected socket.
void serveOne(int fd, const std::string& root, const std::vector<std::string>& files) {
  // The request's head, up to its blank line (8 kB at most), within five seconds.
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string request;
  char buffer[2048];
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 8192) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  const std::size_t lineEnd = request.find("\r\n");
  if (lineEnd == std::string::npos) return refuse(fd, 400, "Bad Request", false);
  const std::string line = request.substr(0, lineEnd);
  const std::size_t space1 = line.find(' ');
  const std::size_t space2 = line.find(' ', space1 == std::string::npos ? 0 : space1 + 1);
  if (space1 == std::string::npos || space2 == std::string::npos) {
    return refuse(fd, 400, "Bad Request", false);
  }
  const std::string method = line.substr(0, space1);
  const std::string target = line.substr(space1 + 1, space2 - space1 - 1);
  const bool head = method == "HEAD";
  if (method != "GET" && !head) return refuse(fd, 405, "Method Not Allowed", false);
  const std::optional<std::string> name = studioFileOf(target, files);
  if (!name) {
    return target.find('%') != std::string::npos || target.find("..") != std::string::npos ||
                   target.rfind("/", 0) != 0 || target.find('/', 1) != std::string::npos
               ? refuse(fd, 403, "Forbidden", head)
               : refuse(fd, 404, "Not Found", head);
  }
  std::string body;
  if (!readWhole(root + "/" + *name, body)) return refuse(fd, 404, "Not Found", head);
  respond(fd, 200, "OK", studioContentType(*name), body, head);
}

void openBrowser(const std::string& address) {
  const char* argv[] = {"xdg-open", address.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The browser's own chatter stays out of the terminal that shows the address.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
    std::fprintf(stderr, "torvek studio: cannot start xdg-open: open the address yourself\n");
  }
  posix_spawn_file_actions_destroy(&actions);
}
#endif

}  // namespace

StudioOptions parseStudioOptions(const std::vector<std::string>& arguments) {
  StudioOptions o;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i], value;
    const bool inline_ = name.rfind("--", 0) == 0 && name.find('=') != std::string::npos;
    if (inline_) {
      value = name.substr(name.find('=') + 1);
      name = name.substr(0, name.find('='));
    }
    if (name == "--help" || name == "-h") {
      o.help = true;
    } else if (name == "--no-browser") {
      if (inline_) throw error("--no-browser takes no value");
      o.openBrowser = false;
    } else if (name == "--port" || name == "--root") {
      if (!seen.insert(name).second) throw error(name + " is given twice");
      if (!inline_) {
        if (i + 1 >= arguments.size()) throw error(name + " needs a value");
        value = arguments[++i];
      }
      if (name == "--root") {
        if (value.empty()) throw error("--root needs a folder");
        o.root = value;
        continue;
      }
      char* end = nullptr;
      errno = 0;
      const long port = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || errno != 0 || port < 1 || port > 65535) {
        throw error("--port wants a port number from 1 to 65535, not \"" + value + "\"");
      }
      o.port = static_cast<int>(port);
    } else if (name.rfind("-", 0) == 0 && name != "-") {
      throw error("unknown option \"" + arguments[i] + "\"");
    } else {
      if (!o.linkagePath.empty()) {
        throw error("\"" + name + "\" is a second linkage file after \"" + o.linkagePath + "\"");
      }
      o.linkagePath = name;
    }
  }
  return o;
}

std::string studioUsageText() {
  return "usage: torvek studio [FILE] [--port N] [--no-browser] [--root DIR]\n"
         "Serves the studio on http://127.0.0.1 (a free port, or --port N), prints its address\n"
         "and opens it in the browser (xdg-open) unless --no-browser; with FILE, the studio\n"
         "opens with that linkage file. Only the studio's own files are served, read-only.\n"
         "--root DIR serves the studio from DIR instead of the installed one. Ctrl+C stops.\n";
}

std::optional<std::string> studioFileOf(const std::string& requestPath,
                                        const std::vector<std::string>& files) {
  std::string path = requestPath.substr(0, requestPath.find_first_of("?#"));
  if (path.empty() || path[0] != '/') return std::nullopt;  // absolute-form, or no path at all
  std::string name = path.substr(1);
  if (name.empty()) name = kPage;
  // One plain name: no folder, no parent, no encoding, nothing hidden.
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    if (!plain) return std::nullopt;
  }
  if (name[0] == '.') return std::nullopt;
  for (const std::string& file : files) {
    if (file == name) return name;
  }
  return std::nullopt;
}

const char* studioContentType(const std::string& name) {
  const std::string extension = std::filesystem::path(name).extension().string();
  if (extension == ".html") return "text/html; charset=utf-8";
  if (extension == ".js") return "text/javascript; charset=utf-8";
  if (extension == ".css") return "text/css; charset=utf-8";
  if (extension == ".wasm") return "application/wasm";
  if (extension == ".json") return "application/json";
  if (extension == ".svg") return "image/svg+xml";
  if (extension == ".png") return "image/png";
  return "application/octet-stream";
}

std::string percentEncoded(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

int runStudioCommand(int argc, char** argv) {
  auto fail = [](int status, const std::string& message) {
    std::fprintf(stderr, "torvek studio: %s\n", message.c_str());
    return status;
  };
#ifdef __EMSCRIPTEN__
  (void)argc;
  (void)argv;
  (void)kUsage;
  return fail(kUnavailable, "the studio is served by the installed program, not in a browser");
#else
  StudioOptions o;
  try {
    o = parseStudioOptions(std::vector<std::string>(argv, argv + argc));
  } catch (const StudioError& e) {
    return fail(kUsage, e.message);
  }
  if (o.help) {
    std::fputs(studioUsageText().c_str(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  // The linkage is read and checked first: a wrong file is told before anything is served.
  std::string fragment;
  if (!o.linkagePath.empty()) {
    try {
      const analysis::LinkageDocument d = readLinkageFile(o.linkagePath);
      fragment = "#linkage=" + percentEncoded(analysis::writeLinkageDocument(d));
    } catch (const LinkageInputError& e) {
      return fail(kUsage, e.message);
    }
  }
  const std::string root = o.root.empty() ? defaultRoot() : o.root;
  std::error_code ec;
  if (root.empty() || !std::filesystem::exists(std::filesystem::path(root) / kPage, ec)) {
    return fail(kUnavailable, (root.empty() ? std::string("the studio is not installed")
                                            : "there is no studio in " + root) +
                                  " (./build.sh web makes it)");
  }
  const std::vector<std::string> files = listFiles(root);

  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return fail(kUnavailable, std::string("no socket: ") + std::strerror(errno));
  const int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(o.port));
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0) {
    const int why = errno;
    ::close(listener);
    return fail(kUnavailable,
                "cannot listen on 127.0.0.1:" + std::to_string(o.port) + ": " + std::strerror(why));
  }
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const int port = ntohs(address.sin_port);

  if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    return fail(kUnavailable, std::string("no pipe: ") + std::strerror(errno));
  }
  struct sigaction action {};
  action.sa_handler = onStop;
  sigemptyset(&action.sa_mask);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &action, nullptr);

  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/" + kPage + fragment;
  std::printf("TORVEK Studio: %s\nServing %s; Ctrl+C stops it.\n", url.c_str(), root.c_str());
  std::fflush(stdout);
  if (o.openBrowser) openBrowser(url);

  while (stopSignal == 0) {
    pollfd waits[2] = {{listener, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (waits[1].revents) break;
    if (!(waits[0].revents & POLLIN)) continue;
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    serveOne(client, root, files);
    ::close(client);
  }
  ::close(listener);
  return stopSignal != 0 ? 128 + stopSignal : 0;
#endif
}

}  // namespace torvek::studio
