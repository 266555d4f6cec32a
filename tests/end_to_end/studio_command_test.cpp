// `torvek studio` as a user starts it: it prints the address, serves the studio's own files with
// their types, refuses every other path (a parent, an absolute or encoded path, a folder, a file
// beside the folder or dropped into it, a file that is not a regular one) and every other Host,
// opens with a linkage file, keeps answering while other clients idle, trickle or never read,
// and ends by a stop signal at once.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "support/run_program.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

// Runs the built program against a small studio folder made for each test and speaks HTTP to it
// over plain sockets. SetUp writes the folder and a file beside it, start() launches the server
// and takes its port from the printed address, and request() connects to that port, so start() has
// to come first. stop() ends the server and hands back its exit status, while TearDown kills a
// server that a test left running. The refusal test starts no server through start(): it runs the
// program to its end and reads the status and standard error.
void write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// How long a client waits for the server before the test calls it hung: far beyond what any
// answer takes, short enough for a hang to fail the test rather than stall it.
constexpr int kGuardSeconds = 10;

// A connection to the server on the loopback address. Blocking, its sends, receives and its
// connect bounded by the guard; or not waited for at all (`wait` false), for clients that only
// hold a connection open. A small receive buffer makes a client that never reads stop the
// server's sending soon.
int connectTo(int port, bool wait = true, int receiveBuffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0);
  if (fd < 0) return -1;
  const timeval guard{kGuardSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &guard, sizeof guard);
  if (receiveBuffer > 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
      !(errno == EINPROGRESS && !wait)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends the text and reads the answer to its end: empty when the server does not answer
// within the guard.
std::string askServer(int port, const std::string& text) {
  const int fd = connectTo(port);
  if (fd < 0) return {};
  std::string answer;
  if (::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, n);
    if (n < 0) answer.clear();  // the guard ran out: no whole answer
  }
  ::close(fd);
  return answer;
}

// Clients that take a connection and never finish with it: idle ones that send nothing,
// trickling ones that send a request's head a byte at a time without ever ending it, and ones
// that ask for a large file and never read the answer.
class HostileClients {
 public:
  explicit HostileClients(int port) : port_(port) {}
  HostileClients(const HostileClients&) = delete;
  HostileClients& operator=(const HostileClients&) = delete;
  ~HostileClients() {
    stop_ = true;
    if (trickler_.joinable()) trickler_.join();
    for (const int fd : fds_) ::close(fd);
  }

  void idle(int count) {
    for (int i = 0; i < count; ++i) keep(connectTo(port_, false));
  }
  void neverReading(int count, const std::string& target) {
    const std::string text =
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n\r\n";
    for (int i = 0; i < count; ++i) {
      const int fd = connectTo(port_, true, 4096);
      if (fd >= 0) [[maybe_unused]]
        const auto n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
      keep(fd);
    }
  }
  void trickling(int count) {
    const std::string start = "GET /studio.html HTTP/1.1\r\nX-Slowly: ";
    for (int i = 0; i < count; ++i) {
      const int fd = connectTo(port_);
      if (fd >= 0) [[maybe_unused]]
        const auto n = ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
      keep(fd);
      tricklingFds_.push_back(fd);
    }
    if (!trickler_.joinable()) {
      trickler_ = std::thread([this] {
        while (!stop_) {
          for (const int fd : tricklingFds_) {
            [[maybe_unused]] const auto n = ::send(fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
      });
    }
  }
  std::size_t open() const { return fds_.size(); }

 private:
  void keep(int fd) {
    if (fd >= 0) fds_.push_back(fd);
  }
  int port_;
  std::vector<int> fds_, tricklingFds_;
  std::atomic<bool> stop_{false};
  std::thread trickler_;
};

// The studio started on a folder of its own, its first line read.
class StudioServer : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = freshDirectory("studio-command");
    root_ = directory_ / "studio";
    fs::create_directories(root_ / "sub");
    write(root_ / "studio.html", "<!DOCTYPE html><title>studio</title>");
    write(root_ / "studio.js", "export const studio = 1;\n");
    // The length is given because the text begins with a zero byte: built from the pointer alone,
    // the string would be empty.
    write(root_ / "studio-core-wasm.wasm", std::string("\0asm\1\0\0\0", 8));
    write(root_ / "sub" / "inner.js", "inner");
    // Lies one level above the root, so only a path that climbs out of the studio folder could
    // reach it. Its text is what the refused answers are searched for.
    write(directory_ / "secret.txt", "not the studio's");
  }
  void TearDown() override {
    // stop() sets pid_ back to -1, so a server already waited for is not signalled again. The test
    // for a positive number also matters because kill() with -1 signals every process the user may
    // signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      waitForExit(pid_);
    }
    fs::remove_all(directory_);
  }

  // Starts `torvek studio --no-browser --root ROOT ARGS...` and returns its first line; with
  // `ignoring`, from a shell that ignores that signal, as `nohup` does.
  std::string start(std::vector<std::string> arguments, const char* ignoring = nullptr) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    Process p;
    p.argv = {TORVEK_BINARY, "studio", "--no-browser", "--root", root_.string()};
    p.argv.insert(p.argv.end(), arguments.begin(), arguments.end());
    if (ignoring) {
      p.argv.insert(p.argv.begin(),
                    {"/bin/sh", "-c", std::string("trap '' ") + ignoring + "; exec \"$@\"", "sh"});
    }
    p.outFd = out[1];
    pid_ = startProcess(p);
    ::close(out[1]);
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    const std::size_t at = line.find("http://127.0.0.1:");
    if (at != std::string::npos) port_ = std::stoi(line.substr(at + 17));
    return line;
  }

  // One raw request with the server's own Host; the whole answer (empty: none in time).
  std::string request(const std::string& head) const {
    return askServer(port_, head + "\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n\r\n");
  }

  // The status line's code of the answer, or "none".
  static std::string statusOf(const std::string& answer) {
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? answer.substr(9, 3) : "none";
  }

  // Sends the signal and waits, within the guard, for the server to end: its wait status, or
  // nothing when it did not end (it is killed then).
  std::optional<int> endBy(int signal) {
    ::kill(pid_, signal);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kGuardSeconds);
    int waitStatus = 0;
    while (::waitpid(pid_, &waitStatus, WNOHANG) != pid_) {
      if (std::chrono::steady_clock::now() > until) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    return waitStatus;
  }

  int stop() {
    const std::optional<int> waitStatus = endBy(SIGTERM);
    return waitStatus ? exitStatusOf(*waitStatus) : -1;
  }

  // A studio file large enough that a client that never reads it fills every buffer between.
  void writeLargeFile() { write(root_ / "studio-design-wasm.wasm", std::string(16 << 20, 'w')); }

  fs::path directory_, root_;
  // -1 while there is no server to stop or wait for.
  pid_t pid_ = -1;
  int port_ = 0;
};

// A null `type` marks a request that must be refused; `body` is then null too and is not looked
// at.
struct Case {
  const char* request;
  const char* status;  // the status line's code
  const char* type;    // the Content-Type, for a file served
  const char* body;    // a part of the body, for a file served
};

TEST_F(StudioServer, ServesItsOwnFilesAndRefusesEveryOtherPath) {
  const std::string first = start({});
  ASSERT_NE(port_, 0) << first;
  EXPECT_NE(first.find("/studio.html"), std::string::npos) << first;
  const Case cases[] = {
      {"GET / HTTP/1.1", "200", "text/html; charset=utf-8", "<title>studio</title>"},
      {"GET /studio.html HTTP/1.1", "200", "text/html; charset=utf-8", "<title>studio</title>"},
      {"GET /studio.js?v=2 HTTP/1.1", "200", "text/javascript; charset=utf-8", "studio = 1"},
      {"GET /studio-core-wasm.wasm HTTP/1.0", "200", "application/wasm", "asm"},
      {"GET /../secret.txt HTTP/1.1", "403", nullptr, nullptr},
      {"GET /sub/../../secret.txt HTTP/1.1", "403", nullptr, nullptr},
      {"GET /%2e%2e/secret.txt HTTP/1.1", "403", nullptr, nullptr},
      {"GET /%73tudio.html HTTP/1.1", "403", nullptr, nullptr},
      {"GET //etc/passwd HTTP/1.1", "403", nullptr, nullptr},
      {"GET /etc/passwd HTTP/1.1", "403", nullptr, nullptr},
      {"GET http://127.0.0.1/studio.html HTTP/1.1", "403", nullptr, nullptr},
      {"GET /sub/inner.js HTTP/1.1", "403", nullptr, nullptr},
      {"GET /sub HTTP/1.1", "404", nullptr, nullptr},
      {"GET /secret.txt HTTP/1.1", "404", nullptr, nullptr},
      {"GET /.hidden HTTP/1.1", "404", nullptr, nullptr},
      {"POST /studio.html HTTP/1.1", "405", nullptr, nullptr},
      {"PUT /new.html HTTP/1.1", "405", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const std::string answer = request(c.request);
    EXPECT_EQ(statusOf(answer), c.status) << c.request << "\n" << answer;
    if (c.type) {
      EXPECT_NE(answer.find(std::string("Content-Type: ") + c.type + "\r\n"), std::string::npos)
          << c.request << "\n"
          << answer;
      EXPECT_NE(answer.find(c.body), std::string::npos) << c.request;
    } else {
      EXPECT_EQ(answer.find("not the studio's"), std::string::npos) << c.request;
      EXPECT_EQ(answer.find("inner"), std::string::npos) << c.request;
    }
  }
  // HEAD: the head without the body.
  const std::string head = request("HEAD /studio.js HTTP/1.1");
  EXPECT_EQ(statusOf(head), "200");
  EXPECT_EQ(head.find("studio = 1"), std::string::npos);
  EXPECT_EQ(stop(), 128 + SIGTERM);
}

TEST_F(StudioServer, OpensWithTheLinkageFileInTheAddress) {
  const std::string file = (directory_ / "mine.json").string();
  write(file,
        "{\"torvek\": 1, \"name\": \"mine & yours\", \"linkage\": {\"a0\": [0, 0], "
        "\"a1\": [1, 0], \"b0\": [4, 0], \"b1\": [4, 3]}}");
  const std::string first = start({file});
  const std::size_t at = first.find("/studio.html#linkage=");
  ASSERT_NE(at, std::string::npos) << first;
  // The fragment is the file as the linkage file's writer gives it, percent-encoded.
  const std::string fragment = first.substr(at + 21);
  EXPECT_NE(fragment.find("%22name%22%3A%20%22mine%20%26%20yours%22"), std::string::npos)
      << fragment;
  EXPECT_EQ(fragment.find_first_of(" &#\"{}"), std::string::npos) << fragment;
  EXPECT_EQ(statusOf(request("GET / HTTP/1.1")), "200");
  EXPECT_EQ(stop(), 128 + SIGTERM);
}

TEST_F(StudioServer, RefusesAWrongLinkageFileOrOptionBeforeServing) {
  write(directory_ / "bad.json", "{\"torvek\": 1, \"linkage\": {\"a0\": [0, 0]}}");
  struct Refusal {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  };
  // A bad argument or linkage file gives 64; a root folder that does not exist gives 69.
  const Refusal refusals[] = {
      {{(directory_ / "bad.json").string()}, 64, "bad.json:1"},
      {{(directory_ / "none.json").string()}, 64, "cannot read the linkage file"},
      {{"--port", "70000"}, 64, "--port wants a port number"},
      {{"--colour"}, 64, "unknown option"},
      {{"--root", (directory_ / "nothing").string()}, 69, "there is no studio in"},
  };
  for (const Refusal& r : refusals) {
    std::vector<std::string> arguments = {"studio", "--no-browser"};
    arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
    // Position 2 is just after "studio" and "--no-browser", so the port case runs as `studio
    // --no-browser --root ROOT --port 70000`. The case that brings its own --root must not get a
    // second one.
    if (r.arguments[0] != "--root") {
      arguments.insert(arguments.begin() + 2, {"--root", root_.string()});
    }
    const torvek::testing::Run run = runArguments(directory_, arguments);
    EXPECT_EQ(run.status, r.status) << arguments.back();
    EXPECT_NE(run.stderrText.find(r.message), std::string::npos) << run.stderrText;
  }
}

TEST_F(StudioServer, NoClientHoldsUpAnother) {
  writeLargeFile();
  start({});
  ASSERT_NE(port_, 0);
  struct Crowd {
    const char* name;
    int idle, trickling, neverReading;
  };
  // More idle clients than the server keeps connections for, and clients that would hold a
  // server serving one at a time for hours.
  const Crowd crowds[] = {
      {"idle", 100, 0, 0},
      {"trickling", 0, 10, 0},
      {"never reading", 0, 0, 10},
      {"all at once", 100, 10, 10},
  };
  for (const Crowd& crowd : crowds) {
    HostileClients clients(port_);
    clients.neverReading(crowd.neverReading, "/studio-design-wasm.wasm");
    clients.trickling(crowd.trickling);
    clients.idle(crowd.idle);
    ASSERT_EQ(clients.open(),
              static_cast<std::size_t>(crowd.idle + crowd.trickling + crowd.neverReading))
        << crowd.name;
    // Answered, whole, while they hold on; the small file and the large one.
    const std::string page = request("GET /studio.html HTTP/1.1");
    EXPECT_EQ(statusOf(page), "200") << crowd.name;
    EXPECT_NE(page.find("<title>studio</title>"), std::string::npos) << crowd.name;
    const std::string large = request("GET /studio-design-wasm.wasm HTTP/1.1");
    EXPECT_EQ(statusOf(large), "200") << crowd.name;
    EXPECT_NE(large.find("\r\n\r\n" + std::string(16 << 20, 'w')), std::string::npos)
        << crowd.name << ": " << large.size() << " bytes";
  }
  EXPECT_EQ(stop(), 128 + SIGTERM);
}

TEST_F(StudioServer, AStopSignalEndsItWhileClientsHoldOn) {
  writeLargeFile();
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    start({});
    ASSERT_NE(port_, 0);
    HostileClients clients(port_);
    clients.neverReading(3, "/studio-design-wasm.wasm");
    clients.trickling(3);
    clients.idle(20);
    // Ended by the signal itself, as the other modes end, not by a status of its own.
    const std::optional<int> waitStatus = endBy(signal);
    ASSERT_TRUE(waitStatus) << strsignal(signal) << ": still running";
    EXPECT_TRUE(WIFSIGNALED(*waitStatus) && WTERMSIG(*waitStatus) == signal)
        << strsignal(signal) << ": status " << exitStatusOf(*waitStatus);
  }
}

// The names the program serves are the ones the browser build stages: every staged file is
// served, byte for byte.
TEST_F(StudioServer, ServesEveryFileOfTheStagedStudio) {
  const fs::path staged = fs::path(TORVEK_SOURCE_DIR) / "build-web" / "studio";
  if (!fs::exists(staged / "studio.html")) GTEST_SKIP() << "no browser build in " << staged;
  root_ = staged;
  start({});
  ASSERT_NE(port_, 0);
  int files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(staged)) {
    const std::string name = entry.path().filename().string();
    const std::string answer = request("GET /" + name + " HTTP/1.1");
    EXPECT_EQ(statusOf(answer), "200") << name;
    const std::size_t body = answer.find("\r\n\r\n");
    EXPECT_TRUE(body != std::string::npos && answer.substr(body + 4) == readFile(entry.path()))
        << name;
    ++files;
  }
  EXPECT_GE(files, 5);
  EXPECT_EQ(stop(), 128 + SIGTERM);
}

TEST_F(StudioServer, AStopSignalItWasStartedWithIgnoredStaysIgnored) {
  start({}, "HUP");
  ASSERT_NE(port_, 0);
  ::kill(pid_, SIGHUP);
  EXPECT_EQ(statusOf(request("GET /studio.html HTTP/1.1")), "200");
  const std::optional<int> waitStatus = endBy(SIGTERM);
  ASSERT_TRUE(waitStatus);
  EXPECT_TRUE(WIFSIGNALED(*waitStatus) && WTERMSIG(*waitStatus) == SIGTERM);
}

TEST_F(StudioServer, RefusesARequestForAnotherHost) {
  start({});
  ASSERT_NE(port_, 0);
  const std::string port = std::to_string(port_), other = std::to_string(port_ == 1 ? 2 : 1);
  struct HostCase {
    std::string lines;  // the request's header lines after its first
    const char* status;
  };
  const HostCase cases[] = {
      {"Host: 127.0.0.1:" + port, "200"},
      {"Host: localhost:" + port, "200"},
      {"Host: LocalHost:" + port, "200"},
      {"Host: [::1]:" + port, "200"},
      {"host:127.0.0.1:" + port + "  ", "200"},
      {"Accept: */*\r\nHost: localhost:" + port + "\r\nUser-Agent: test", "200"},
      // Another site's name that leads to the loopback address (DNS rebinding).
      {"Host: attacker.example:" + port, "421"},
      {"Host: 127.0.0.1.attacker.example:" + port, "421"},
      {"Host: localhost.attacker.example:" + port, "421"},
      {"Host: localhost.:" + port, "421"},
      {"Host: 127.0.0.2:" + port, "421"},
      {"Host: [::1]attacker.example:" + port, "421"},
      // This server's name at another port, or at none.
      {"Host: 127.0.0.1:" + other, "421"},
      {"Host: 127.0.0.1:" + port + "0", "421"},
      {"Host: 127.0.0.1", "421"},
      {"Host: localhost", "421"},
      {"Host: [::1]", "421"},
      {"Host: 127.0.0.1:", "421"},
      {"Host: ", "421"},
      // No Host, two of them, or a line that is no header.
      {"Accept: */*", "400"},
      {"Host: 127.0.0.1:" + port + "\r\nHost: attacker.example:" + port, "400"},
      {"Host: 127.0.0.1:" + port + "\r\n attacker.example", "400"},
  };
  for (const HostCase& c : cases) {
    const std::string answer =
        askServer(port_, "GET /studio.html HTTP/1.1\r\n" + c.lines + "\r\n\r\n");
    EXPECT_EQ(statusOf(answer), c.status) << c.lines;
    if (std::string(c.status) != "200") {
      EXPECT_EQ(answer.find("<title>studio</title>"), std::string::npos) << c.lines;
    }
  }
  EXPECT_EQ(stop(), 128 + SIGTERM);
}

TEST_F(StudioServer, ServesOnlyTheStudiosOwnNames) {
  // Put in the folder before the start and after it: neither is the studio's.
  write(root_ / "notes.txt", "dropped in the folder");
  start({});
  ASSERT_NE(port_, 0);
  write(root_ / "index.html", "dropped in the folder");
  write(root_ / "torvek.wasm", "dropped in the folder");
  for (const char* name : {"notes.txt", "index.html", "torvek.wasm"}) {
    const std::string answer = request(std::string("GET /") + name + " HTTP/1.1");
    EXPECT_EQ(statusOf(answer), "404") << name;
    EXPECT_EQ(answer.find("dropped in the folder"), std::string::npos) << name;
  }
  // A studio file that appears after the start is served: names, not what was there.
  write(root_ / "studio.css", "body { margin: 0 }");
  EXPECT_NE(request("GET /studio.css HTTP/1.1").find("margin: 0"), std::string::npos);
  EXPECT_EQ(stop(), 128 + SIGTERM);
}

TEST_F(StudioServer, RefusesAStudioNameThatIsNotARegularFile) {
  start({});
  ASSERT_NE(port_, 0);
  const fs::path file = root_ / "studio.js";
  struct Replacement {
    const char* what;
    bool (*make)(const fs::path& at, const fs::path& secret);
  };
  const Replacement replacements[] = {
      {"a FIFO",
       [](const fs::path& at, const fs::path&) { return ::mkfifo(at.c_str(), 0644) == 0; }},
      {"a link to a file beside the folder",
       [](const fs::path& at, const fs::path& secret) {
         return ::symlink(secret.c_str(), at.c_str()) == 0;
       }},
      {"a folder", [](const fs::path& at, const fs::path&) { return fs::create_directory(at); }},
  };
  for (const Replacement& r : replacements) {
    fs::remove(file);
    ASSERT_TRUE(r.make(file, directory_ / "secret.txt")) << r.what;
    const std::string answer = request("GET /studio.js HTTP/1.1");
    EXPECT_EQ(statusOf(answer), "404") << r.what << "\n" << answer;
    EXPECT_EQ(answer.find("not the studio's"), std::string::npos) << r.what;
    if (fs::is_fifo(fs::symlink_status(file))) {
      // Not left open: a writer finds no reader.
      const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
      EXPECT_TRUE(writer < 0 && errno == ENXIO) << "the FIFO is held open";
      if (writer >= 0) ::close(writer);
    }
    // And the server goes on serving.
    EXPECT_EQ(statusOf(request("GET /studio.html HTTP/1.1")), "200") << r.what;
    fs::remove_all(file);
  }
  EXPECT_EQ(stop(), 128 + SIGTERM);
}

}  // namespace
}  // namespace torvek::testing
