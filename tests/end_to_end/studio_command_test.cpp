// `torvek studio` as a user starts it: it prints the address, serves the studio's own files with
// their types, refuses every other path (a parent, an absolute or encoded path, a folder, a file
// beside the folder), opens with a linkage file, and stops on SIGTERM.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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

  // Starts `torvek studio --no-browser --root ROOT ARGS...` and returns its first line.
  std::string start(std::vector<std::string> arguments) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    Process p;
    p.argv = {TORVEK_BINARY, "studio", "--no-browser", "--root", root_.string()};
    p.argv.insert(p.argv.end(), arguments.begin(), arguments.end());
    // The child gets the write end as its standard output. The parent then closes its own copy;
    // otherwise the read loop below would never see end of file if the program exited without
    // printing a line.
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

  // One raw request; the whole answer.
  std::string request(const std::string& head) const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // `head` is the request line without its line end; the empty line closes the request.
    const std::string text = head + "\r\nHost: 127.0.0.1\r\n\r\n";
    EXPECT_EQ(::send(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    std::string answer;
    char buffer[4096];
    // The answer is complete when recv returns 0, so this relies on the server closing the
    // connection after each answer. One that kept it open would hold the test here.
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, n);
    ::close(fd);
    return answer;
  }

  int stop() {
    ::kill(pid_, SIGTERM);
    const int status = waitForExit(pid_);
    pid_ = -1;
    return status;
  }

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
  // Paths with a second slash or a percent sign get 403, even /%73tudio.html, which decodes to a
  // file that exists. Single plain names that lead to no served file get 404, and the methods POST
  // and PUT get 405.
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
    // "HTTP/1.1 " is nine characters, so the three after it are the code. An answer shorter than
    // nine makes substr throw, which fails the test.
    EXPECT_EQ(answer.substr(9, 3), c.status) << c.request << "\n" << answer;
    if (c.type) {
      // The line end is part of the search, so the type must match to its last character.
      EXPECT_NE(answer.find(std::string("Content-Type: ") + c.type + "\r\n"), std::string::npos)
          << c.request << "\n"
          << answer;
      EXPECT_NE(answer.find(c.body), std::string::npos) << c.request;
    } else {
      EXPECT_EQ(answer.find("not the studio's"), std::string::npos) << c.request;
      // This also fails if the answer to /sub/inner.js repeats the requested path.
      EXPECT_EQ(answer.find("inner"), std::string::npos) << c.request;
    }
  }
  // HEAD: the head without the body.
  const std::string head = request("HEAD /studio.js HTTP/1.1");
  EXPECT_EQ(head.substr(9, 3), "200");
  EXPECT_EQ(head.find("studio = 1"), std::string::npos);
  EXPECT_EQ(stop(), 128 + SIGTERM);
}

TEST_F(StudioServer, OpensWithTheLinkageFileInTheAddress) {
  const std::string file = (directory_ / "mine.json").string();
  write(file,
        "{\"torvek\": 1, \"name\": \"mine & yours\", \"linkage\": {\"a0\": [0, 0], "
        "\"a1\": [1, 0], \"b0\": [4, 0], \"b1\": [4, 3]}}");
  const std::string first = start({file});
  // The searched text is 21 characters long, hence the `at + 21` below. The fragment runs to the
  // end of the printed line.
  const std::size_t at = first.find("/studio.html#linkage=");
  ASSERT_NE(at, std::string::npos) << first;
  // The fragment is the file as the linkage file's writer gives it, percent-encoded.
  const std::string fragment = first.substr(at + 21);
  // This is `"name": "mine & yours"` encoded: %22 is the quote, %3A the colon, %20 the space and
  // %26 the ampersand.
  EXPECT_NE(fragment.find("%22name%22%3A%20%22mine%20%26%20yours%22"), std::string::npos)
      << fragment;
  EXPECT_EQ(fragment.find_first_of(" &#\"{}"), std::string::npos) << fragment;
  // Browsers do not send the fragment, so the server is asked for the plain page.
  EXPECT_EQ(request("GET / HTTP/1.1").substr(9, 3), "200");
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

}  // namespace
}  // namespace torvek::testing
