// `torvek studio`: its options, the studio's folder and its names, the listening socket on the
// loopback address, and the end by a stop signal; the serving itself is studio_server.cpp.
#include "app/studio_command.h"

#ifndef __EMSCRIPTEN__
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "app/studio_server.h"
#include "platform/stop_signals.h"
#include "reports/linkage_input.h"

#ifndef __EMSCRIPTEN__
// Serves the studio page to a browser on this machine until a stop signal arrives. The command
// parses its options, turns a given linkage file into a URL fragment, finds the studio's folder,
// and only then opens a listening socket. Signal handling is in place before the address is
// printed, and the socket is already listening when the browser is started. The request helpers
// turn a request path into one of a fixed list of file names and a name into its content type.
extern char** environ;
#endif

#ifndef TORVEK_STUDIO_FILES
// Fallback when the build gives no list; the value is a comma-separated list of file names, split
// by studioNames().
#define TORVEK_STUDIO_FILES "studio.html"
#endif

namespace torvek::app {

using reports::LinkageInputError;
using reports::readLinkageFile;

namespace {

// Also the status for a linkage file that cannot be read, not just for wrong options.
constexpr int kUsage = 64;
constexpr int kUnavailable = 69;  // no studio here, or the port cannot be had
constexpr int kSystem = 71;       // the system refused what serving needs
constexpr const char* kPage = "studio.html";

StudioError error(const std::string& message) {
  return StudioError{message};
}

#ifndef __EMSCRIPTEN__
// The installed studio: PREFIX/share/torvek/studio beside PREFIX/bin/torvek; in the build tree,
// the browser build's staged studio.
std::string defaultRoot() {
  // The error-code overloads are used throughout, so a missing link or folder leads to the next
  // candidate instead of an exception.
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Two parents up from the program: /usr/local/bin/torvek leads to
    // /usr/local/share/torvek/studio.
    const std::filesystem::path installed =
        self.parent_path().parent_path() / "share" / "torvek" / "studio";
    // The page itself must be there; a folder without it does not count as an installed studio.
    if (std::filesystem::exists(installed / kPage, ec)) return installed.string();
  }
#ifdef TORVEK_STUDIO_BUILD_DIR
  if (std::filesystem::exists(std::filesystem::path(TORVEK_STUDIO_BUILD_DIR) / kPage, ec)) {
    return TORVEK_STUDIO_BUILD_DIR;
  }
#endif
  // Empty means that no studio was found, which the command reports as not installed.
  return {};
}

// The names served: the studio's own files as the browser build stages them, and no other file
// that lies in its folder.
std::vector<std::string> studioNames() {
  std::vector<std::string> names;
  const std::string list = TORVEK_STUDIO_FILES;
  // Without a further comma the end of the list is the cut, and from then passes the size and ends
  // the loop. "a.html,b.js" is cut at 6 and 11; empty entries are skipped.
  for (std::size_t from = 0; from <= list.size();) {
    const std::size_t comma = std::min(list.find(',', from), list.size());
    if (comma > from) names.push_back(list.substr(from, comma - from));
    from = comma + 1;
  }
  return names;
}

// SIGINT, SIGTERM and SIGHUP stop the server (platform/stop_signals.h); one the command was
// started with ignored (nohup, a background job of a script) stays ignored.
void catchStopSignals() {
  // The old dispositions are read first, since installing the handlers replaces them; the ignored
  // ones are then put back.
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  bool ignored[3] = {};
  for (int i = 0; i < 3; ++i) {
    struct sigaction old {};
    ignored[i] = ::sigaction(signals[i], nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
  }
  installStopSignals();
  for (int i = 0; i < 3; ++i) {
    if (ignored[i]) ::signal(signals[i], SIG_IGN);
  }
}

// Starts xdg-open directly, without a shell, so the address arrives as one argument whatever
// characters it holds. It does not wait for the browser, which needs this process to go on and
// serve.
void openBrowser(const std::string& address) {
  const char* argv[] = {"xdg-open", address.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The browser's own chatter stays out of the terminal that shows the address.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawnp returns its error instead of setting errno. A failure is only a note, since the
  // printed address can still be opened by hand.
  if (posix_spawnp(&pid, "xdg-open", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
    std::fprintf(stderr, "torvek studio: cannot start xdg-open: open the address yourself\n");
  }
  posix_spawn_file_actions_destroy(&actions);
}
#endif

}  // namespace

// Reads the arguments left to right and throws a StudioError at the first one it cannot take. It
// touches no files, so whether the paths exist is found out later.
StudioOptions parseStudioOptions(const std::vector<std::string>& arguments) {
  StudioOptions o;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i], value;
    // Only a name that starts with two dashes is split at its equals sign, so a linkage file
    // called a=b.json stays whole.
    const bool inline_ = name.rfind("--", 0) == 0 && name.find('=') != std::string::npos;
    if (inline_) {
      // The value is cut out before the name is shortened, because both come from the same string.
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
        // Moves the index on, so the value is not read again as an argument of its own.
        value = arguments[++i];
      }
      if (name == "--root") {
        if (value.empty()) throw error("--root needs a folder");
        o.root = value;
        continue;
      }
      char* end = nullptr;
      // strtol sets errno on overflow but does not clear it on success, so an earlier error would
      // otherwise look like a bad port.
      errno = 0;
      const long port = std::strtol(value.c_str(), &end, 10);
      // end must reach the terminator, so "80x" is refused; the empty text is tested separately
      // because there end is at the terminator too.
      if (value.empty() || *end != '\0' || errno != 0 || port < 1 || port > 65535) {
        throw error("--port wants a port number from 1 to 65535, not \"" + value + "\"");
      }
      // A lone "-" is not an option and falls through to be taken as the file name.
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

// Returns the name to serve, or nothing for a path that is refused. "/" gives the page and
// "/studio.html?x=1" gives "studio.html", while "/a/b" fails on its slash and "/%2e" on its
// percent sign, as nothing is decoded.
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
  // A well-formed name is still not enough: it must be on the list, so another file in the same
  // folder is not served.
  for (const std::string& file : files) {
    if (file == name) return name;
  }
  return std::nullopt;
}

// The type goes by the extension alone, compared case by case. Browsers want application/wasm
// before they compile a module while it streams in.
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

// Works byte by byte, so a UTF-8 letter becomes one escape per byte: é is C3 A9 and gives
// "%C3%A9".
std::string percentEncoded(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that the shift gives an index from 0 to 15 for bytes above 127 too.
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
  (void)kSystem;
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
    // The text may still sit in the buffer, so the flush is what shows whether it could be
    // written.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  // The linkage is read and checked first: a wrong file is told before anything is served.
  std::string fragment;
  if (!o.linkagePath.empty()) {
    try {
      const reports::LinkageDocument d = readLinkageFile(o.linkagePath);
      // The document is written out anew from what was parsed, then carried in the fragment, which
      // a browser keeps to itself and does not send in its request.
      fragment = "#linkage=" + percentEncoded(reports::writeLinkageDocument(d));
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
  // Close-on-exec keeps the listening socket out of the browser process started later.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener < 0) return fail(kUnavailable, std::string("no socket: ") + std::strerror(errno));
  // Lets a fixed port be bound again soon after an earlier run, while old connections still linger
  // in TIME_WAIT.
  const int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(o.port));
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, SOMAXCONN) != 0) {
    // Saved at once, since close may change errno before the message is made.
    const int why = errno;
    ::close(listener);
    return fail(kUnavailable,
                "cannot listen on 127.0.0.1:" + std::to_string(o.port) + ": " + std::strerror(why));
  }
  // Asks for the address really bound: with port 0 the system picks a free port, and the printed
  // address needs its number.
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const int port = ntohs(address.sin_port);

  // Done before the address is shown, so whoever has seen it can already stop the server by
  // signal.
  catchStopSignals();

  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/" + kPage + fragment;
  std::printf("TORVEK Studio: %s\nServing %s; Ctrl+C stops it.\n", url.c_str(), root.c_str());
  // Into a pipe or file the output is buffered in full, and the address would otherwise not appear
  // while the server runs.
  std::fflush(stdout);
  // The socket is already listening, so a browser that connects early waits in the queue until
  // serving begins.
  if (o.openBrowser) openBrowser(url);

  const int signal = serveStudio(listener, StudioSite{root, studioNames(), port});
  // Kept before the socket is closed, for the message when serving ended without a signal.
  const int why = errno;
  ::close(listener);
  if (signal == 0)
    return fail(kSystem, std::string("cannot wait for clients: ") + std::strerror(why));
  // Ended by the signal, as every other mode is, once the last connection is closed.
  endByStopSignal(signal);
#endif
}

}  // namespace torvek::app
