// The window end to end: the real program in a virtual X display, typed at with xdotool, its
// window photographed and compared with the headless frame of the same keys, scaled to 4:3.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/key_script.h"
#include "support/png_reader.h"
#include "support/run_program.h"

// Only Xlib's types and constants: its functions are looked up at run time. Last, because its
// macros (Bool, Status, None) would trip the headers above.
#include <X11/Xlib.h>

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Long enough for a loaded machine; the usual case takes well under a second.
constexpr auto kPatience = 10s;

// The virtual display: 4:3, with the text screen's 640 x 400 a whole number of pixels wide
// (three) when a window covers it.
constexpr char kScreen[] = "1920x1440x24";

std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// A child process that is ended (TERM, then KILL) when it goes out of scope.
class Child {
 public:
  // extraFd, when not negative, becomes the child's file descriptor 3.
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
        const fs::path& stderrPath, int extraFd = -1) {
    Process process;
    process.argv = argv;
    process.set = environment;
    process.err = stderrPath.string();
    process.fd3 = extraFd;
    pid_ = startProcess(process);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (running()) {
      ::kill(pid_, SIGTERM);
      if (!waitExit(2s)) {
        ::kill(pid_, SIGKILL);
        waitExit(2s);
      }
    }
  }

  bool started() const { return pid_ > 0; }
  void signal(int number) {
    if (running()) ::kill(pid_, number);
  }
  bool running() const { return pid_ > 0 && !status_; }

  // The exit status (128 + signal for a killed child), or nothing if it still runs at the end.
  std::optional<int> waitExit(std::chrono::milliseconds patience) {
    const auto deadline = Clock::now() + patience;
    while (running()) {
      int wstatus = 0;
      const pid_t done = ::waitpid(pid_, &wstatus, WNOHANG);
      if (done == pid_) {
        status_ = exitStatusOf(wstatus);
      } else if (Clock::now() >= deadline) {
        break;
      } else {
        std::this_thread::sleep_for(20ms);
      }
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs a tool to the end (or kills it after the patience) and returns its standard output.
CommandResult runTool(const std::vector<std::string>& argv, const std::string& display,
                      const fs::path& stderrPath) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  Process process;
  process.argv = argv;
  process.set = {"DISPLAY=" + display};
  process.unset = {"DISPLAY"};
  process.outFd = out[1];
  process.err = stderrPath.string();
  process.appendErr = true;
  const pid_t pid = startProcess(process);
  ::close(out[1]);
  CommandResult result;
  if (pid < 0) {
    ::close(out[0]);
    return result;
  }
  const auto deadline = Clock::now() + kPatience;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd ready{out[0], POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  result.status = waitForExit(pid);
  return result;
}

// An X server of its own, on a display number that it picks itself.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const fs::path& directory) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", kScreen,
                                             "-nolisten", "tcp"},
                    std::vector<std::string>{}, directory / "xvfb.log", ready[1]);
    ::close(ready[1]);
    // Xvfb writes the display number to descriptor 3 once it accepts clients.
    std::string number;
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
      pollfd wait{ready[0], POLLIN, 0};
      if (::poll(&wait, 1, 100) <= 0) continue;
      char buffer[32];
      const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ready[0]);
    if (number.find('\n') != std::string::npos) name_ = ":" + number.substr(0, number.find('\n'));
  }

  bool ready() const { return !name_.empty(); }
  const std::string& name() const { return name_; }

 private:
  std::optional<Child> server_;
  std::string name_;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row by row

  std::uint32_t at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
  }
};

std::optional<Picture> readPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  Picture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
    return std::nullopt;
  }
  return picture;
}

void writePng(const fs::path& path, const Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr);
}

// A rectangle of window pixels, [left, right) x [top, bottom).
struct Box {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Where the text cursor of a line prompt stands: behind the "? " marker on the last row that
// ends with the marker. Rows and columns are 1-based.
struct Cell {
  int row = 0;
  int column = 0;
};

std::optional<Cell> promptCursor(const std::string& snapshot) {
  const std::vector<std::string> rows = snapshotRows(snapshot);
  for (int row = static_cast<int>(rows.size()); row >= 1; --row) {
    const std::string& text = rows[row - 1];
    if (!text.empty() && text.back() == '?') {
      return Cell{row, static_cast<int>(text.size()) + 2};
    }
  }
  return std::nullopt;
}

struct Comparison {
  long differences = 0;   // pixels that differ outside the cursor's cell
  long cursorPixels = 0;  // lit pixels in the lower part of the cursor's cell, dark headless
  Picture diff;           // the screenshot, with differences outside the cell in red
};

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kLightGrey = 0xAAAAAA;

Comparison compareWithCursorCell(const Picture& shot, const Picture& expected, const Box& cell) {
  Comparison result;
  result.diff = shot;
  const int lowerPart = cell.bottom - (cell.bottom - cell.top) / 4;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const std::uint32_t seen = shot.at(x, y);
      const std::uint32_t wanted = expected.at(x, y);
      if (cell.contains(x, y)) {
        if (y >= lowerPart && wanted == 0 && (seen == kWhite || seen == kLightGrey)) {
          ++result.cursorPixels;
        }
      } else if (seen != wanted) {
        ++result.differences;
        const std::size_t i = (static_cast<std::size_t>(y) * shot.width + x) * 3;
        result.diff.rgb[i] = 255, result.diff.rgb[i + 1] = 0, result.diff.rgb[i + 2] = 0;
      }
    }
  }
  return result;
}

// Asks the window to close as a window manager would: WM_DELETE_WINDOW, which is what the
// close button sends. Xlib is loaded at run time, so that the tests link without it.
bool requestClose(const std::string& display, unsigned long window) {
  void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (xlib == nullptr) return false;
  auto openDisplay = reinterpret_cast<Display* (*)(const char*)>(::dlsym(xlib, "XOpenDisplay"));
  auto internAtom =
      reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(::dlsym(xlib, "XInternAtom"));
  auto sendEvent = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(
      ::dlsym(xlib, "XSendEvent"));
  auto flush = reinterpret_cast<int (*)(Display*)>(::dlsym(xlib, "XFlush"));
  auto closeDisplay = reinterpret_cast<int (*)(Display*)>(::dlsym(xlib, "XCloseDisplay"));
  bool sent = false;
  if (openDisplay && internAtom && sendEvent && flush && closeDisplay) {
    if (Display* connection = openDisplay(display.c_str())) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = internAtom(connection, "WM_PROTOCOLS", False);
      event.xclient.format = 32;
      event.xclient.data.l[0] =
          static_cast<long>(internAtom(connection, "WM_DELETE_WINDOW", False));
      event.xclient.data.l[1] = CurrentTime;
      sent = sendEvent(connection, window, False, NoEventMask, &event) != 0;
      flush(connection);
      closeDisplay(connection);
    }
  }
  ::dlclose(xlib);
  return sent;
}

// Makes the display look as if a window manager that does full screen ran on it (the root
// window names a check window and lists _NET_WM_STATE_FULLSCREEN), while none does: the
// request for full screen then goes unanswered, as with a window manager that ignores it.
bool pretendFullScreenWindowManager(const std::string& display) {
  void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (xlib == nullptr) return false;
  auto openDisplay = reinterpret_cast<Display* (*)(const char*)>(::dlsym(xlib, "XOpenDisplay"));
  auto internAtom =
      reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(::dlsym(xlib, "XInternAtom"));
  auto rootWindow = reinterpret_cast<Window (*)(Display*)>(::dlsym(xlib, "XDefaultRootWindow"));
  auto changeProperty =
      reinterpret_cast<int (*)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int)>(
          ::dlsym(xlib, "XChangeProperty"));
  auto sync = reinterpret_cast<int (*)(Display*, Bool)>(::dlsym(xlib, "XSync"));
  auto closeDisplay = reinterpret_cast<int (*)(Display*)>(::dlsym(xlib, "XCloseDisplay"));
  bool done = false;
  if (openDisplay && internAtom && rootWindow && changeProperty && sync && closeDisplay) {
    // A busy server may turn a connection away for a moment.
    Display* connection = nullptr;
    for (const auto deadline = Clock::now() + kPatience;
         (connection = openDisplay(display.c_str())) == nullptr && Clock::now() < deadline;) {
      std::this_thread::sleep_for(100ms);
    }
    if (connection != nullptr) {
      const Window root = rootWindow(connection);
      const long check[] = {static_cast<long>(root)};
      const long supported[] = {
          static_cast<long>(internAtom(connection, "_NET_WM_STATE", False)),
          static_cast<long>(internAtom(connection, "_NET_WM_STATE_FULLSCREEN", False))};
      constexpr Atom kAtomType = 4;     // XA_ATOM
      constexpr Atom kWindowType = 33;  // XA_WINDOW
      changeProperty(connection, root, internAtom(connection, "_NET_SUPPORTING_WM_CHECK", False),
                     kWindowType, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*>(check), 1);
      changeProperty(connection, root, internAtom(connection, "_NET_SUPPORTED", False), kAtomType,
                     32, PropModeReplace, reinterpret_cast<const unsigned char*>(supported), 2);
      sync(connection, False);
      closeDisplay(connection);
      done = true;
    }
  }
  ::dlclose(xlib);
  return done;
}

// A window manager that maps windows and refuses every other request: no move, no resize, no
// full screen. It runs in a child process of its own on its own connection, killed with it.
// When `advertised`, it names itself on the root window as one that does full screen.
class RefusingWindowManager {
 public:
  RefusingWindowManager(const std::string& display, bool advertised) {
    void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (xlib == nullptr) return;
    auto openDisplay = reinterpret_cast<Display* (*)(const char*)>(::dlsym(xlib, "XOpenDisplay"));
    auto rootWindow = reinterpret_cast<Window (*)(Display*)>(::dlsym(xlib, "XDefaultRootWindow"));
    auto selectInput =
        reinterpret_cast<int (*)(Display*, Window, long)>(::dlsym(xlib, "XSelectInput"));
    auto sync = reinterpret_cast<int (*)(Display*, Bool)>(::dlsym(xlib, "XSync"));
    auto nextEvent = reinterpret_cast<int (*)(Display*, XEvent*)>(::dlsym(xlib, "XNextEvent"));
    auto mapWindow = reinterpret_cast<int (*)(Display*, Window)>(::dlsym(xlib, "XMapWindow"));
    auto flush = reinterpret_cast<int (*)(Display*)>(::dlsym(xlib, "XFlush"));
    if (!openDisplay || !rootWindow || !selectInput || !sync || !nextEvent || !mapWindow ||
        !flush) {
      return;
    }
    if (advertised && !pretendFullScreenWindowManager(display)) return;
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    // The connection is the child's alone: it ends, and the redirection with it, when the child
    // is killed.
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      Display* connection = nullptr;
      for (int attempt = 0; connection == nullptr && attempt < 100; ++attempt) {
        if ((connection = openDisplay(display.c_str())) == nullptr) ::usleep(100000);
      }
      if (connection == nullptr) ::_exit(1);
      // Once this is done, every request to map, move or resize a window comes here instead.
      selectInput(connection, rootWindow(connection), SubstructureRedirectMask);
      sync(connection, False);
      const char byte = 1;
      if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
      for (;;) {
        XEvent event;
        nextEvent(connection, &event);
        if (event.type == MapRequest) {
          mapWindow(connection, event.xmaprequest.window);
          flush(connection);
        }
        // ConfigureRequest and the client messages asking for full screen: ignored.
      }
    }
    ::close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    char byte = 0;
    const bool started =
        pid_ > 0 && ::poll(&wait, 1, 10000) == 1 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!started && pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  RefusingWindowManager(const RefusingWindowManager&) = delete;
  RefusingWindowManager& operator=(const RefusingWindowManager&) = delete;
  ~RefusingWindowManager() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool"}) {
      if (findProgram(tool).empty()) GTEST_SKIP() << tool << " is not installed";
    }
    for (const char* tool : {"/usr/bin/import", "/usr/bin/convert"}) {
      if (::access(tool, X_OK) != 0) GTEST_SKIP() << tool << " (ImageMagick) is not installed";
    }
    directory_ = freshDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
    display_.emplace(directory_);
    ASSERT_TRUE(display_->ready()) << "Xvfb did not start; see " << directory_ / "xvfb.log";
  }

  void TearDown() override {
    program_.reset();
    display_.reset();
    if (!HasFailure() && !directory_.empty()) fs::remove_all(directory_);
  }

  CommandResult tool(const std::vector<std::string>& argv) {
    return runTool(argv, display_->name(), directory_ / "tools.log");
  }

  // Starts the program on the virtual display and returns its window once it is mapped,
  // with the keyboard focus on it (there is no window manager to give it).
  // With machineAudio, the sound system is the machine's own rather than SDL's silent one.
  unsigned long startProgram(const std::vector<std::string>& arguments, bool machineAudio = false) {
    std::vector<std::string> argv = {TORVEK_BINARY, "--surface", "window"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // In a sanitizer build, the X11 and GL libraries that SDL loads and unloads at run time
    // leave allocations whose stacks cannot be named, so the window's own process is run
    // without the leak check; every other test keeps it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = std::string("ASAN_OPTIONS=") +
                                    (asan != nullptr ? std::string(asan) + ":" : "") +
                                    "detect_leaks=0";
    program_.emplace(argv,
                     std::vector<std::string>{
                         "DISPLAY=" + display_->name(), "SDL_VIDEODRIVER=x11",
                         machineAudio ? "SDL_AUDIODRIVER=" : "SDL_AUDIODRIVER=dummy", asanOptions},
                     directory_ / "torvek.stderr");
    EXPECT_TRUE(program_->started());
    // The search walks every window of the display and gives up on an X error, which a window
    // of an earlier program that is going away at that moment gives it: so it is asked again,
    // for as long as the program may take to show its window.
    unsigned long window = 0;
    for (const auto deadline = Clock::now() + kPatience; window == 0 && Clock::now() < deadline;) {
      const CommandResult search =
          tool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^TORVEK$"});
      window = std::strtoul(search.output.c_str(), nullptr, 10);
      if (window == 0) std::this_thread::sleep_for(100ms);
    }
    if (window == 0) return 0;
    tool({"xdotool", "windowfocus", "--sync", std::to_string(window)});
    return window;
  }

  // Types a key script of plain characters and line ends at the window: each line with
  // `xdotool type`, each line end as the Return key. The keys are typed ahead of the program,
  // which reads them as it gets to them.
  void type(const std::string& keyScript) {
    std::size_t start = 0;
    for (std::size_t end; (end = keyScript.find('\n', start)) != std::string::npos;
         start = end + 1) {
      if (end > start) {
        tool({"xdotool", "type", "--delay", "20", keyScript.substr(start, end - start)});
      }
      tool({"xdotool", "key", "Return"});
    }
    if (start < keyScript.size()) {
      tool({"xdotool", "type", "--delay", "20", keyScript.substr(start)});
    }
  }

  std::optional<Picture> screenshot(unsigned long window) {
    const fs::path path = directory_ / (label_ + ".window.png");
    fs::remove(path);
    tool({"/usr/bin/import", "-window", std::to_string(window), "png:" + path.string()});
    return readPng(path);
  }

  // The headless frame scaled to the window the way a 4:3 monitor shows it, nearest pixel.
  std::optional<Picture> expectedPicture(const fs::path& snapshot, int width, int height) {
    const fs::path path = directory_ / (label_ + ".expected.png");
    tool({"/usr/bin/convert", snapshot.string(), "-filter", "point", "-resize",
          std::to_string(width) + "x" + std::to_string(height) + "!", "png:" + path.string()});
    return readPng(path);
  }

  // Polls the window until it shows the expected picture (the cursor's cell aside) and a
  // cursor, or the patience runs out; on a mismatch the pictures are kept for the reader.
  // Without a cursor cell (a wait for a single key) every pixel must be the expected one.
  void expectWindowShows(unsigned long window, const Picture& expected,
                         const std::optional<Box>& cursorCell) {
    const bool cursor = cursorCell.has_value();
    const auto deadline = Clock::now() + kPatience;
    Comparison last;
    std::optional<Picture> shot;
    do {
      shot = screenshot(window);
      if (shot && shot->width == expected.width && shot->height == expected.height) {
        last = compareWithCursorCell(*shot, expected, cursorCell.value_or(Box{}));
        if (last.differences == 0 && (last.cursorPixels > 0 || !cursor)) return;
      }
      std::this_thread::sleep_for(200ms);
    } while (Clock::now() < deadline);
    ASSERT_TRUE(shot.has_value()) << "no screenshot of window " << window;
    ASSERT_EQ(shot->width, expected.width);
    ASSERT_EQ(shot->height, expected.height);
    writePng(directory_ / (label_ + ".diff.png"), last.diff);
    EXPECT_EQ(last.differences, 0) << "pixels differ outside the cursor cell; see " << label_
                                   << ".window.png, .expected.png and .diff.png in " << directory_;
    if (cursor) {
      EXPECT_GT(last.cursorPixels, 0) << "no cursor in its cell";
    }
  }

  fs::path directory_;
  std::string label_ = "window";  // names the pictures kept for a failure
  std::optional<VirtualDisplay> display_;
  std::optional<Child> program_;
};

// The cursor's cell of a frame of the given native height, in the pixels of the window.
Box windowCell(const Cell& cell, int nativeWidth, int nativeHeight, int cellHeight, int width,
               int height) {
  Box box;
  box.left = (cell.column - 1) * 8 * width / nativeWidth;
  box.right = (cell.column * 8 * width + nativeWidth - 1) / nativeWidth;
  box.top = (cell.row - 1) * cellHeight * height / nativeHeight;
  box.bottom = (cell.row * cellHeight * height + nativeHeight - 1) / nativeHeight;
  return box;
}

struct WindowCase {
  std::string name;
  std::vector<std::string> arguments;
  std::string keyScript;  // plain characters and line ends, typed headless and at the window
  int width;              // the window: 640 x 480 times the scale
  int height;
  int cellHeight;      // of the mode the keys lead to
  bool cursor = true;  // false: the keys lead to a wait for a single key, which shows none
};

TEST_F(WindowTest, ShowsTheHeadlessFrameAsA4By3Picture) {
  const WindowCase cases[] = {
      // Mode 9's 640 x 350 stretched to 1280 x 960, after the display choice and the first
      // pivot; the program then waits at the next pivot prompt.
      {"ega", {}, "1\n0,0\n", 1280, 960, 14},
      // The whole dialogue, the sweep and the graphic display of mode 9, whose symbol circles
      // are ellipses in the frame and round in the window.
      {"display", {}, "1\n0,0\n1,2\n4,0\n4,3\nN\nN\n360\n30\n\n\n", 1280, 960, 14},
      // The start-up text screen's 640 x 400 at scale 1, waiting at the display question.
      {"text", {"--scale", "1"}, "", 640, 480, 16},
      // The menu after the display waits for one key: no cursor anywhere.
      {"menu", {}, "1\n0,0\n1,2\n4,0\n4,3\nN\nN\n360\n30\n\n\n\n", 1280, 960, 14, false},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    label_ = c.name;
    const testing::Run headless = runHeadless("window-" + c.name, c.keyScript);
    ASSERT_EQ(headless.status, 3) << headless.stderrText;
    ASSERT_FALSE(headless.snapshots.empty());
    const std::optional<Cell> cursor = promptCursor(headless.lastSnapshot());
    if (c.cursor) {
      ASSERT_TRUE(cursor.has_value()) << headless.lastSnapshot();
    }
    const fs::path snapshot = headless.snapshotPng(headless.snapshots.size());
    const std::optional<Picture> native = readPng(snapshot);
    ASSERT_TRUE(native.has_value()) << snapshot;
    const std::optional<Picture> expected = expectedPicture(snapshot, c.width, c.height);
    ASSERT_TRUE(expected.has_value());
    fs::remove_all(headless.directory);

    const unsigned long window = startProgram(c.arguments);
    ASSERT_NE(window, 0u) << "no window named TORVEK; see " << directory_ / "torvek.stderr";
    type(c.keyScript);
    std::optional<Box> cursorCell;
    if (c.cursor) {
      cursorCell =
          windowCell(*cursor, native->width, native->height, c.cellHeight, c.width, c.height);
    }
    expectWindowShows(window, *expected, cursorCell);
    program_.reset();
  }
}

// Alt+Enter on a display with no window manager, and with one that does not answer: whatever
// size the window then has, it shows the whole picture, laid out for that size; a second
// Alt+Enter brings the first size back.
TEST_F(WindowTest, AltEnterLaysThePictureOutForTheSizeTheWindowHas) {
  const testing::Run headless = runHeadless("window-alt-enter", "");
  ASSERT_EQ(headless.status, 3) << headless.stderrText;
  ASSERT_FALSE(headless.snapshots.empty());
  const std::optional<Cell> cursor = promptCursor(headless.lastSnapshot());
  ASSERT_TRUE(cursor.has_value()) << headless.lastSnapshot();
  const fs::path snapshot = directory_ / "alt-enter.png";
  fs::copy_file(headless.snapshotPng(headless.snapshots.size()), snapshot);
  fs::remove_all(headless.directory);
  const std::optional<Picture> native = readPng(snapshot);
  ASSERT_TRUE(native.has_value());

  struct Size {
    int width;
    int height;
  };
  enum class Manager { Absent, Refusing, Pretended, RefusingAdvertised };
  struct AltEnterCase {
    std::string name;
    Manager manager;
    std::vector<Size> sizes;  // the window's size after each Alt+Enter
  };
  // In this order: the names a pretended manager leaves on the root window stay there.
  const AltEnterCase cases[] = {
      // Nobody to make it full screen: the window covers the 1920 x 1440 display itself.
      {"no-window-manager", Manager::Absent, {{1920, 1440}, {1280, 960}}},
      // A window manager that refuses to move or resize the window and says nothing of full
      // screen: the window keeps its size, and the picture its layout.
      {"refusing", Manager::Refusing, {{1280, 960}, {1280, 960}}},
      // Names of a window manager that does full screen, but none runs: SDL's own request for
      // the display's size is what the window gets, and what the picture must fill.
      {"unanswered", Manager::Pretended, {{1920, 1440}, {1280, 960}}},
      // A window manager that says it does full screen and ignores the request: SDL takes the
      // window for full screen, but it keeps its size, and the picture is laid out for that.
      {"ignored", Manager::RefusingAdvertised, {{1280, 960}, {1280, 960}}},
  };
  for (const AltEnterCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<RefusingWindowManager> manager;
    if (c.manager == Manager::Pretended) {
      ASSERT_TRUE(pretendFullScreenWindowManager(display_->name())) << "libX11 is missing";
    } else if (c.manager != Manager::Absent) {
      manager.emplace(display_->name(), c.manager == Manager::RefusingAdvertised);
      ASSERT_TRUE(manager->running()) << "the window manager did not start";
    }
    const unsigned long window = startProgram({});
    ASSERT_NE(window, 0u) << "no window named TORVEK; see " << directory_ / "torvek.stderr";
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      const Size size = c.sizes[i];
      label_ = c.name + "-" + std::to_string(i + 1);
      tool({"xdotool", "key", "alt+Return"});
      const std::optional<Picture> expected = expectedPicture(snapshot, size.width, size.height);
      ASSERT_TRUE(expected.has_value());
      expectWindowShows(
          window, *expected,
          windowCell(*cursor, native->width, native->height, 16, size.width, size.height));
      if (HasFailure()) return;
    }
    program_.reset();
  }
}

// Without a window manager nothing stops another program from making the window huge; the
// window takes itself back to the size of the display and goes on.
TEST_F(WindowTest, AHugeWindowIsTakenBackToTheDisplaysSize) {
  const testing::Run headless = runHeadless("window-huge", "");
  ASSERT_EQ(headless.status, 3) << headless.stderrText;
  ASSERT_FALSE(headless.snapshots.empty());
  const std::optional<Cell> cursor = promptCursor(headless.lastSnapshot());
  ASSERT_TRUE(cursor.has_value()) << headless.lastSnapshot();
  const fs::path snapshot = directory_ / "huge.png";
  fs::copy_file(headless.snapshotPng(headless.snapshots.size()), snapshot);
  fs::remove_all(headless.directory);
  const std::optional<Picture> native = readPng(snapshot);
  ASSERT_TRUE(native.has_value());
  const std::optional<Picture> first = expectedPicture(snapshot, 1280, 960);
  ASSERT_TRUE(first.has_value());
  for (const char* side : {"65535", "32767"}) {
    SCOPED_TRACE(side);
    label_ = std::string("huge-") + side;
    const unsigned long window = startProgram({});
    ASSERT_NE(window, 0u) << "no window named TORVEK; see " << directory_ / "torvek.stderr";
    // Resized once the program waits at its first prompt, as a user would.
    expectWindowShows(window, *first,
                      windowCell(*cursor, native->width, native->height, 16, 1280, 960));
    if (HasFailure()) return;
    tool({"xdotool", "windowsize", std::to_string(window), side, side});
    const auto deadline = Clock::now() + kPatience;
    std::string geometry;
    while (Clock::now() < deadline) {
      geometry = tool({"xdotool", "getwindowgeometry", std::to_string(window)}).output;
      if (geometry.find("Geometry: 1920x1440") != std::string::npos) break;
      std::this_thread::sleep_for(100ms);
    }
    EXPECT_NE(geometry.find("Geometry: 1920x1440"), std::string::npos) << geometry;
    EXPECT_TRUE(program_->running()) << "ended with " << program_->waitExit(0ms).value_or(-1);
    program_->signal(SIGTERM);
    EXPECT_EQ(program_->waitExit(kPatience), std::optional<int>(128 + SIGTERM));
    program_.reset();
  }
}

// A beep with the machine's own sound system: where it has no sound card the beep is silent,
// and nothing of the sound libraries' search for one reaches standard error.
TEST_F(WindowTest, ABeepWithoutASoundCardSaysNothing) {
  // The arrow up beeps in a typed line; the 2 behind it shows that the beep is past.
  const testing::Run headless = runHeadless("window-beep", "{UP}2");
  ASSERT_EQ(headless.status, 3) << headless.stderrText;
  ASSERT_FALSE(headless.snapshots.empty());
  // The cursor stands one column behind the prompt's, after the 2.
  const std::optional<Cell> cursor = promptCursor(headless.snapshots.front());
  ASSERT_TRUE(cursor.has_value()) << headless.snapshots.front();
  const fs::path snapshot = headless.snapshotPng(headless.snapshots.size());
  const std::optional<Picture> native = readPng(snapshot);
  ASSERT_TRUE(native.has_value());
  const std::optional<Picture> expected = expectedPicture(snapshot, 1280, 960);
  ASSERT_TRUE(expected.has_value());
  fs::remove_all(headless.directory);

  const unsigned long window = startProgram({}, true);
  ASSERT_NE(window, 0u) << "no window named TORVEK; see " << directory_ / "torvek.stderr";
  for (int beep = 0; beep < 2; ++beep) tool({"xdotool", "key", "Up"});
  tool({"xdotool", "type", "2"});
  expectWindowShows(window, *expected,
                    windowCell(Cell{cursor->row, cursor->column + 1}, native->width, native->height,
                               16, 1280, 960));
  ASSERT_TRUE(requestClose(display_->name(), window)) << "libX11 could not send the request";
  EXPECT_EQ(program_->waitExit(kPatience), std::optional<int>(0));
  EXPECT_EQ(readFile(directory_ / "torvek.stderr"), "");
}

TEST_F(WindowTest, ClosingTheWindowEndsTheProgramWithStatusZero) {
  const unsigned long window = startProgram({});
  ASSERT_NE(window, 0u) << "no window named TORVEK; see " << directory_ / "torvek.stderr";
  ASSERT_TRUE(requestClose(display_->name(), window)) << "libX11 could not send the request";
  EXPECT_EQ(program_->waitExit(kPatience), std::optional<int>(0));
}

// SDL's event wait does not return for a signal; the run must still end at once, with the
// window taken down and the status of the signal.
TEST_F(WindowTest, AStopSignalEndsTheRunWhileItWaitsForAKey) {
  const unsigned long window = startProgram({});
  ASSERT_NE(window, 0u) << "no window named TORVEK; see " << directory_ / "torvek.stderr";
  program_->signal(SIGTERM);
  EXPECT_EQ(program_->waitExit(kPatience), std::optional<int>(128 + SIGTERM));
}

// A session begun by a key script and typed on at the window, recorded: the window shows what
// the headless run of all the keys shows, PrintScreen saves that screen without the program
// seeing the key, the display's picture is written, and the recording typed again headless
// gives the same snapshots.
TEST_F(WindowTest, AScriptTypedFirstThenTheKeyboardRecordedAndPrintScreenSaved) {
  const std::string scripted = "1\n0,0\n1,2\n";  // EGA, A0 and A1 from the script
  // B0, B1, no coupler curve or centrode, 360 degrees in 30-degree steps, the graphics prompt,
  // then the display's key wait; the program then waits at the continue prompt.
  const std::string typed = "4,0\n4,3\nN\nN\n360\n30\n\n ";
  const std::string ending = "\nQ";
  const testing::Run headless = runHeadless("window-record", scripted + typed);
  ASSERT_EQ(headless.status, 3) << headless.stderrText;
  const std::optional<Cell> cursor = promptCursor(headless.lastSnapshot());
  ASSERT_TRUE(cursor.has_value()) << headless.lastSnapshot();
  const fs::path snapshot = headless.snapshotPng(headless.snapshots.size());
  const IndexedPicture atContinue = readIndexedPng(snapshot);
  const std::optional<Picture> expected = expectedPicture(snapshot, 1280, 960);
  ASSERT_TRUE(expected.has_value());

  const fs::path script = directory_ / "first.keys";
  std::ofstream(script) << scripted;
  const fs::path pictures = directory_ / "pictures";
  const fs::path recorded = directory_ / "recorded.keys";
  const unsigned long window = startProgram(
      {"--keys", script.string(), "--pictures", pictures.string(), "--record", recorded.string()});
  ASSERT_NE(window, 0u) << "no window named TORVEK; see " << directory_ / "torvek.stderr";
  type(typed);
  label_ = "continue";
  expectWindowShows(window, *expected, windowCell(*cursor, 640, 350, 14, 1280, 960));
  tool({"xdotool", "key", "Print"});
  fs::path saved;
  for (const auto deadline = Clock::now() + kPatience; saved.empty() && Clock::now() < deadline;) {
    for (const auto& entry : fs::directory_iterator(pictures)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("torvek-") && name.ends_with(".png")) saved = entry.path();
    }
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(saved.empty()) << "PrintScreen saved nothing in " << pictures;
  EXPECT_TRUE(
      picturesMatch(readIndexedPng(saved), atContinue, nullptr, directory_ / "printscreen"));
  EXPECT_TRUE(picturesMatch(readIndexedPng(pictures / "001-positions.png"), atContinue, nullptr,
                            directory_ / "picture"));
  type(ending);
  EXPECT_EQ(program_->waitExit(kPatience), std::optional<int>(0));

  // Every key read, the script's and the keyboard's, and not PrintScreen.
  const std::string keys = testing::readFile(recorded);
  EXPECT_EQ(parseKeyScript(keys), parseKeyScript(scripted + typed + ending)) << keys;
  const testing::Run replay = runHeadless("window-replay", keys);
  const testing::Run reference = runHeadless("window-reference", scripted + typed + ending);
  EXPECT_EQ(replay.status, 0) << replay.stderrText;
  ASSERT_EQ(replay.snapshots.size(), reference.snapshots.size());
  for (std::size_t i = 1; i <= reference.snapshots.size(); ++i) {
    EXPECT_EQ(replay.snapshots[i - 1], reference.snapshots[i - 1]) << "snapshot " << i;
    EXPECT_EQ(testing::readFile(replay.snapshotPng(i)), testing::readFile(reference.snapshotPng(i)))
        << "snapshot " << i;
  }
  if (!HasFailure()) {
    fs::remove_all(headless.directory);
    fs::remove_all(replay.directory);
    fs::remove_all(reference.directory);
  }
}

// PrintScreen saves the session's position tables so far beside its picture (the same name,
// .csv), as --csv writes them, once there is a table; before one, the picture alone.
TEST_F(WindowTest, PrintScreenSavesTheTablesSoFarBesideThePicture) {
  const fs::path pictures = directory_ / "pictures";
  const fs::path linkage = directory_ / "linkage.json";
  // 37 rows: the table's first pause comes after 16.
  std::ofstream(linkage) << R"({"torvek": 1, "linkage": {"a0": [0, 0], "a1": [1, 3],
      "b0": [4, 0], "b1": [2, 3]}})";
  const fs::path table = directory_ / "table.csv";
  const auto saved = [&](const char* extension) {
    std::vector<fs::path> found;
    if (fs::exists(pictures)) {
      for (const auto& entry : fs::directory_iterator(pictures)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("torvek-") && name.ends_with(extension)) found.push_back(entry.path());
      }
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  const auto waitFor = [&](const char* extension, std::size_t count) {
    for (const auto deadline = Clock::now() + kPatience;
         saved(extension).size() < count && Clock::now() < deadline;) {
      std::this_thread::sleep_for(50ms);
    }
    return saved(extension);
  };

  // At the first prompt there is no table yet: the picture alone.
  unsigned long window = startProgram({"--pictures", pictures.string()});
  ASSERT_NE(window, 0u) << "no window named TORVEK; see " << directory_ / "torvek.stderr";
  tool({"xdotool", "key", "Print"});
  ASSERT_EQ(waitFor(".png", 1).size(), 1u) << "PrintScreen saved nothing in " << pictures;
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(saved(".csv").empty());
  ASSERT_TRUE(requestClose(display_->name(), window));
  ASSERT_EQ(program_->waitExit(kPatience), std::optional<int>(0));
  fs::remove_all(pictures);

  // At the table's first pause: the 16 rows so far, as --csv has them there.
  window = startProgram(
      {"--linkage", linkage.string(), "--pictures", pictures.string(), "--csv", table.string()});
  ASSERT_NE(window, 0u) << "no window named TORVEK; see " << directory_ / "torvek.stderr";
  const auto lines = [&] {
    const std::string text = testing::readFile(table);
    return std::count(text.begin(), text.end(), '\n');
  };
  for (const auto deadline = Clock::now() + kPatience; lines() < 17 && Clock::now() < deadline;) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(lines(), 17);
  tool({"xdotool", "key", "Print"});
  const std::vector<fs::path> tables = waitFor(".csv", 1);
  ASSERT_EQ(tables.size(), 1u) << "PrintScreen saved no tables in " << pictures;
  const std::vector<fs::path> screens = saved(".png");
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(tables[0].stem(), screens[0].stem());
  EXPECT_EQ(testing::readFile(tables[0]), testing::readFile(table));
  // The key never reached the program: the pause still waits, and ENTER goes on to the next.
  type("\n");
  for (const auto deadline = Clock::now() + kPatience; lines() < 33 && Clock::now() < deadline;) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(lines(), 33);
  program_->signal(SIGTERM);
  EXPECT_EQ(program_->waitExit(kPatience), std::optional<int>(128 + SIGTERM));
}

// A run ended by a signal at the table's first pause keeps the rows printed before it, whole.
TEST_F(WindowTest, AStopSignalAtAPauseLeavesEveryPrintedRowInTheCsv) {
  const fs::path script = directory_ / "to-the-pause.keys";
  std::ofstream(script) << "2\n0,0\n1,3\n4,0\n2,3\nn\nn\n\n\n";  // 37 rows: a pause after 16
  const fs::path table = directory_ / "table.csv";
  const unsigned long window = startProgram({"--keys", script.string(), "--csv", table.string()});
  ASSERT_NE(window, 0u) << "no window named TORVEK; see " << directory_ / "torvek.stderr";
  const auto lines = [&] {
    const std::string text = testing::readFile(table);
    return std::count(text.begin(), text.end(), '\n');
  };
  for (const auto deadline = Clock::now() + kPatience; lines() < 17 && Clock::now() < deadline;) {
    std::this_thread::sleep_for(50ms);
  }
  program_->signal(SIGTERM);
  EXPECT_EQ(program_->waitExit(kPatience), std::optional<int>(128 + SIGTERM));
  const std::string text = testing::readFile(table);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 17) << text;  // the header and 16 rows
  EXPECT_TRUE(text.ends_with(",360,10,VGA\n")) << text;
}

}  // namespace
}  // namespace torvek::testing
