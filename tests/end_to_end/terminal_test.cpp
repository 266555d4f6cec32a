// The terminal surface end to end: the program runs in a pane of a private tmux server, is typed
// at with send-keys and read back with capture-pane, and must show what the headless run of the
// same keys shows, with braille where the picture is, and leave the terminal as it found it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/key_script.h"
#include "platform/stop_signals.h"
#include "support/csv_reader.h"
#include "support/run_program.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPaneColumns = 100;
constexpr int kPaneRows = 40;
constexpr int kFrameColumns = 80;
// How long one screen may take to appear, and the whole typed session.
constexpr auto kScreenLimit = std::chrono::seconds(5);
constexpr auto kSessionLimit = std::chrono::seconds(30);
constexpr auto kPollInterval = std::chrono::milliseconds(10);
// The fatal stop and the break drop the keys typed during their short pause, so the key that
// ends them is typed again when the program has not ended after this long.
constexpr auto kRetypeInterval = std::chrono::milliseconds(500);
// The two pictures of the session are large; fewer braille cells mean the picture is missing.
constexpr int kFewestPictureCells = 100;

// ---------------------------------------------------------------------------------------------
// Child processes.

// What the children do not inherit from the test: what would let the program open a window or
// let tmux think it runs inside another tmux.
const std::vector<std::string> kDropped = {
    "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SDL_VIDEODRIVER", "TMUX", "TMUX_PANE"};

struct CommandResult {
  int status = -1;  // exit status; 127 when the program could not be started
  std::string output;
};

// Runs a program found on PATH and collects its standard output (and error, when captured).
CommandResult runCommand(const std::vector<std::string>& arguments, bool captureOutput = true) {
  CommandResult result;
  int pipeEnds[2] = {-1, -1};
  if (captureOutput && ::pipe2(pipeEnds, O_CLOEXEC) != 0) return result;
  Process process;
  process.argv = arguments;
  process.unset = kDropped;
  if (captureOutput) {
    process.outFd = process.errFd = pipeEnds[1];
  }
  const pid_t pid = startProcess(process);
  if (captureOutput) {
    ::close(pipeEnds[1]);
    if (pid > 0) {
      char buffer[4096];
      for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0) result.output.append(buffer, static_cast<std::size_t>(n));
        if (n < 0 && errno != EINTR) break;
      }
    }
    ::close(pipeEnds[0]);
  }
  if (pid <= 0) {
    result.status = 127;
    return result;
  }
  result.status = waitForExit(pid);
  return result;
}

bool haveTmux() {
  return runCommand({"tmux", "-V"}).status == 0;
}

// ---------------------------------------------------------------------------------------------
// Screens as rows of Unicode characters.

using Row = std::u32string;

Row decodeUtf8(std::string_view text) {
  Row row;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    char32_t character = length == 1 ? byte : byte & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < text.size(); ++k) {
      character = (character << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    row.push_back(character);
    i += static_cast<std::size_t>(length);
  }
  return row;
}

std::string encodeUtf8(const Row& row) {
  std::string text;
  for (char32_t c : row) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

// The lines of a text, each padded with blanks to `columns` characters, `rows` lines in all.
std::vector<Row> screenRows(const std::string& text, int rows, int columns) {
  std::vector<Row> screen;
  std::istringstream in(text);
  for (std::string line; static_cast<int>(screen.size()) < rows && std::getline(in, line);) {
    screen.push_back(decodeUtf8(line));
  }
  screen.resize(static_cast<std::size_t>(rows));
  for (Row& row : screen)
    row.resize(static_cast<std::size_t>(std::max<int>(columns, row.size())), U' ');
  return screen;
}

std::string showScreen(const std::vector<Row>& screen) {
  std::string text;
  for (std::size_t r = 0; r < screen.size(); ++r) {
    Row row = screen[r];
    while (!row.empty() && row.back() == U' ') row.pop_back();
    text += std::to_string(r + 1) + "|" + encodeUtf8(row) + "\n";
  }
  return text;
}

bool isBraille(char32_t c) {
  return c >= U'\u2801' && c <= U'\u28FF';
}

// ---------------------------------------------------------------------------------------------
// What the pane must show at one key wait: the headless snapshot's characters, and where it has
// none, the braille pattern of the snapshot picture's pixels in that cell.

struct ExpectedScreen {
  std::vector<Row> text;        // the snapshot's rows, 80 characters each
  std::vector<char32_t> cells;  // per cell: the braille of its pixels, or a blank
  bool exactPicture = false;    // every drawn cell must show its braille
  int pictureCells = 0;         // cells with a braille pattern and no character
};

// Which pixels are not black, from a snapshot picture.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<bool> lit;
  bool at(int x, int y) const { return lit[static_cast<std::size_t>(y) * width + x]; }
};

std::optional<Picture> readPicture(const fs::path& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return std::nullopt;
  Picture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.lit.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (std::size_t i = 0; i < picture.lit.size(); ++i) {
    picture.lit[i] = rgb[3 * i] != 0 || rgb[3 * i + 1] != 0 || rgb[3 * i + 2] != 0;
  }
  return picture;
}

// A cell of 8 x 16 pixels as 2 x 4 braille dots, each dot a block of 4 x 4 pixels that is set
// when any of its pixels is; the dots numbered as in the Unicode braille block.
char32_t cellBraille(const Picture& picture, int row, int column) {
  static constexpr int kDotBit[4][2] = {{0, 3}, {1, 4}, {2, 5}, {6, 7}};  // [dot row][dot column]
  unsigned dots = 0;
  for (int dotRow = 0; dotRow < 4; ++dotRow) {
    for (int dotColumn = 0; dotColumn < 2; ++dotColumn) {
      bool set = false;
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
          set = set || picture.at(column * 8 + dotColumn * 4 + x, row * 16 + dotRow * 4 + y);
        }
      }
      if (set) dots |= 1u << kDotBit[dotRow][dotColumn];
    }
  }
  return dots == 0 ? U' ' : U'\u2800' + dots;
}

ExpectedScreen expectedScreen(const Run& run, std::size_t index, bool exactPicture) {
  ExpectedScreen expected;
  const std::vector<std::string> lines = snapshotRows(run.snapshots[index]);
  expected.text = screenRows(run.snapshots[index], static_cast<int>(lines.size()), kFrameColumns);
  expected.exactPicture = exactPicture;
  const std::optional<Picture> picture = readPicture(run.snapshotPng(index + 1));
  EXPECT_TRUE(picture.has_value()) << run.snapshotPng(index + 1);
  if (!picture) return expected;
  const int rows = static_cast<int>(expected.text.size());
  // The session uses the text screen and the 640 x 480 screen, both with 16-line cells.
  EXPECT_EQ(picture->height, rows * 16) << "snapshot " << index + 1;
  EXPECT_EQ(picture->width, kFrameColumns * 8) << "snapshot " << index + 1;
  if (picture->height != rows * 16 || picture->width != kFrameColumns * 8) return expected;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kFrameColumns; ++c) {
      const char32_t braille = cellBraille(*picture, r, c);
      expected.cells.push_back(braille);
      if (braille != U' ' && expected.text[r][c] == U' ') ++expected.pictureCells;
    }
  }
  return expected;
}

// Why the pane does not show the expected screen; empty when it does. Cells are compared column
// by column, so a braille character that took two columns would show as a mismatch too.
std::string mismatch(const ExpectedScreen& expected, const std::vector<Row>& pane) {
  const int frameRows = static_cast<int>(expected.text.size());
  for (int r = 0; r < kPaneRows; ++r) {
    for (int c = 0; c < kPaneColumns; ++c) {
      const char32_t shown = pane[r][c];
      const std::string where =
          "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1);
      if (r >= frameRows || c >= kFrameColumns) {
        if (shown != U' ') return where + " lies outside the frame but is not blank";
        continue;
      }
      const char32_t character = expected.text[r][c];
      const char32_t braille =
          expected.cells.empty() ? U' ' : expected.cells[r * kFrameColumns + c];
      if (character != U' ') {
        if (shown != character) return where + " does not show the snapshot's character";
      } else if (shown != braille) {
        // A blank written over the picture shows as a blank although its pixels may have been
        // drawn over later; the snapshot cannot tell such a cell from an empty one.
        if (expected.exactPicture || shown != U' ') {
          return where + (isBraille(shown) || braille != U' '
                              ? " does not show the braille of its pixels"
                              : " is not blank as in the snapshot");
        }
      }
    }
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Typed keys: key-script text with line ends as ENTER and the names {ESC} and {CTRL+C}.

struct TypedKey {
  bool named = false;
  std::string text;  // the literal character, or the tmux key name
};

std::vector<TypedKey> typedKeys(std::string_view script) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"{ESC}", "Escape"}, {"{CTRL+C}", "C-c"}, {"\n", "Enter"}};
  std::vector<TypedKey> keys;
  while (!script.empty()) {
    bool found = false;
    for (const auto& [name, tmuxName] : kNames) {
      if (script.starts_with(name)) {
        keys.push_back({true, std::string(tmuxName)});
        script.remove_prefix(name.size());
        found = true;
        break;
      }
    }
    if (!found) {
      keys.push_back({false, std::string(1, script.front())});
      script.remove_prefix(1);
    }
  }
  return keys;
}

// ---------------------------------------------------------------------------------------------
// A tmux server of the test's own, on a socket of its own, killed with the test.

class TmuxServer {
 public:
  explicit TmuxServer(std::string socket) : socket_(std::move(socket)) {}
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;
  // The server leaves its socket behind when it is killed.
  ~TmuxServer() {
    tmux({"kill-server"});
    if (!socketPath_.empty()) fs::remove(socketPath_);
  }

  CommandResult tmux(std::vector<std::string> arguments, bool captureOutput = true) const {
    arguments.insert(arguments.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
    return runCommand(arguments, captureOutput);
  }

  bool start(const std::string& command) {
    const bool started = tmux({"new-session", "-d", "-x", std::to_string(kPaneColumns), "-y",
                               std::to_string(kPaneRows), "-s", kSession, command},
                              false)
                             .status == 0;
    socketPath_ = format("#{socket_path}");
    return started;
  }

  std::string format(const std::string& text) const {
    std::string value = tmux({"display-message", "-p", "-t", kSession, text}).output;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  std::vector<Row> capture() const {
    return screenRows(tmux({"capture-pane", "-p", "-t", kSession}).output, kPaneRows, kPaneColumns);
  }

  // Literal runs as one send-keys -l each, named keys by their names.
  void type(std::string_view script) const {
    std::string literal;
    const auto flush = [&] {
      if (!literal.empty()) tmux({"send-keys", "-t", kSession, "-l", "--", literal});
      literal.clear();
    };
    for (const TypedKey& key : typedKeys(script)) {
      if (!key.named) {
        literal += key.text;
        continue;
      }
      flush();
      tmux({"send-keys", "-t", kSession, key.text});
    }
    flush();
  }

 private:
  static constexpr const char* kSession = "torvek";
  std::string socket_;
  fs::path socketPath_;
};

// ---------------------------------------------------------------------------------------------
// The pane's working directory: the wrapper that runs the program and records the terminal's
// state after it, and the files it writes.

struct PaneDirectory {
  fs::path path;
  explicit PaneDirectory(const std::string& name) : path(freshDirectory(name)) {}
  ~PaneDirectory() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return readFile(path / name); }
};

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs its arguments and writes how they ended to ending.txt ("exit 0", "signal 15"), which a
// shell's $? cannot tell; the same status is its own. (Perl is part of every Debian system.)
constexpr const char* kEndingReporter =
    "system @ARGV; my $w = $?; open(my $f, '>', 'ending.txt') or die;"
    "print $f (($w & 127) ? 'signal ' . ($w & 127) : 'exit ' . ($w >> 8)), qq(\\n);"
    "close $f; exit(($w & 127) ? 128 + ($w & 127) : $w >> 8);";

// Runs the program in the pane (its process number in pid.txt); afterwards records how it
// ended and the terminal's settings, says "done" and waits, so that the normal screen can be
// read back.
std::string writeWrapper(const PaneDirectory& directory, const std::string& extraArguments) {
  const fs::path script = directory.path / "run.sh";
  std::ofstream(script) << "cd " << quoted(directory.path.string()) << " || exit 1\n"
                        << "unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET SDL_VIDEODRIVER\n"
                        << "stty -g > before.txt\n"
                        << "perl -e " << quoted(kEndingReporter) << " sh -c "
                        << quoted("echo $$ > pid.txt; exec \"$0\" \"$@\"") << " "
                        << quoted(TORVEK_BINARY) << " --surface terminal" << extraArguments
                        << " 2> stderr.txt\n"
                        << "echo $? > status.txt\n"
                        << "stty -g > after.txt\n"
                        << "stty -a > state.txt\n"
                        << "stty -echo\n"  // a key typed again after the end stays unseen
                        << "echo done\n"
                        << "read reply\n";
  return "sh " + quoted(script.string());
}

// Whether the stty -a listing has the flag on ("icanon", not "-icanon").
bool flagOn(const std::string& listing, const std::string& flag) {
  std::string word;
  std::istringstream in(listing);
  while (in >> word) {
    while (!word.empty() && word.back() == ';') word.pop_back();
    if (word == flag) return true;
  }
  return false;
}

std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// ---------------------------------------------------------------------------------------------
// The session in the pane.

class TerminalSession {
 public:
  // extraArguments are added to the program's command line, each with a blank before it.
  TerminalSession(const std::string& name, const Run& reference,
                  std::string extraArguments = std::string())
      : reference_(reference),
        extraArguments_(std::move(extraArguments)),
        directory_(name + "-pane"),
        server_("torvek-test-" + std::to_string(::getpid()) + "-" + name),
        deadline_(Clock::now() + kSessionLimit) {}

  ::testing::AssertionResult start() {
    if (!server_.start(writeWrapper(directory_, extraArguments_))) {
      return ::testing::AssertionFailure() << "tmux new-session failed";
    }
    const std::string size = server_.format("#{pane_width}x#{pane_height}");
    if (size != std::to_string(kPaneColumns) + "x" + std::to_string(kPaneRows)) {
      return ::testing::AssertionFailure() << "the pane is " << size;
    }
    return ::testing::AssertionSuccess();
  }

  // The folder the program runs in, where its files are.
  const fs::path& directory() const { return directory_.path; }

  // Keys the program read from a key script rather than from the pane.
  void scriptTyped(std::string_view keys) { typed_ += typedKeys(keys).size(); }

  // Types the keys, then waits for the screen of the key wait that follows them.
  ::testing::AssertionResult type(std::string_view keys, bool picture = false) {
    server_.type(keys);
    typed_ += typedKeys(keys).size();
    return awaitScreen(picture);
  }

  // Waits for the pane to show the snapshot of the key wait reached after the keys typed so far.
  ::testing::AssertionResult awaitScreen(bool picture = false) {
    if (typed_ >= reference_.snapshots.size()) {
      return ::testing::AssertionFailure() << "no snapshot after " << typed_ << " keys";
    }
    const ExpectedScreen expected = expectedScreen(reference_, typed_, picture);
    if (picture && expected.pictureCells < kFewestPictureCells) {
      return ::testing::AssertionFailure() << "snapshot " << typed_ + 1 << " has only "
                                           << expected.pictureCells << " picture cells";
    }
    std::vector<Row> pane;
    std::string why;
    const auto limit = std::min(deadline_, Clock::now() + kScreenLimit);
    for (;;) {
      pane = server_.capture();
      why = mismatch(expected, pane);
      if (why.empty()) break;
      if (Clock::now() >= limit) {
        return ::testing::AssertionFailure()
               << "after " << typed_ << " keys the pane does not show snapshot " << typed_ + 1
               << ": " << why << "\nexpected:\n"
               << showScreen(expected.text) << "pane:\n"
               << showScreen(pane);
      }
      std::this_thread::sleep_for(kPollInterval);
    }
    if (picture) {
      int brailleCells = 0;
      for (const Row& row : pane) {
        for (char32_t c : row) brailleCells += isBraille(c);
      }
      if (brailleCells != expected.pictureCells) {
        return ::testing::AssertionFailure()
               << brailleCells << " braille cells, expected " << expected.pictureCells;
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Types the last key (again, in case the program was still dropping keys) until the wrapper
  // says "done".
  ::testing::AssertionResult typeUntilEnded(std::string_view key) {
    for (;;) {
      server_.type(key);
      const auto retype = std::min(deadline_, Clock::now() + kRetypeInterval);
      while (Clock::now() < retype) {
        if (encodeTrimmed(server_.capture().front()) == "done") {
          return ::testing::AssertionSuccess();
        }
        std::this_thread::sleep_for(kPollInterval);
      }
      if (Clock::now() >= deadline_) {
        return ::testing::AssertionFailure() << "the program did not end:\n"
                                             << showScreen(server_.capture());
      }
    }
  }

  // Waits until the wrapper says "done", without typing.
  ::testing::AssertionResult awaitEnded() const {
    while (encodeTrimmed(server_.capture().front()) != "done") {
      if (Clock::now() >= deadline_) {
        return ::testing::AssertionFailure() << "the program did not end:\n"
                                             << showScreen(server_.capture());
      }
      std::this_thread::sleep_for(kPollInterval);
    }
    return ::testing::AssertionSuccess();
  }

  // Sends the program a signal (its process number is written before it starts).
  ::testing::AssertionResult signal(int number) const {
    std::string pid;
    while ((pid = directory_.file("pid.txt")).empty() && Clock::now() < deadline_) {
      std::this_thread::sleep_for(kPollInterval);
    }
    if (pid.empty() || ::kill(std::stoi(pid), number) != 0) {
      return ::testing::AssertionFailure() << "cannot signal the program (pid.txt: " << pid << ")";
    }
    return ::testing::AssertionSuccess();
  }

  std::vector<Row> screen() const { return server_.capture(); }
  std::string file(const std::string& name) const { return directory_.file(name); }

  // tmux's cursor_flag of the pane: "1" while the terminal's cursor is shown, "0" when hidden.
  std::string cursorFlag() const { return server_.format("#{cursor_flag}"); }

  // After the end: the normal screen with only the wrapper's "done", the terminal's settings as
  // before the program, and the exit status.
  void expectTerminalGivenBack(int status) const {
    EXPECT_EQ(server_.format("#{alternate_on}"), "0");
    const std::vector<Row> pane = server_.capture();
    EXPECT_EQ(encodeTrimmed(pane[0]), "done");
    for (std::size_t r = 1; r < pane.size(); ++r) {
      EXPECT_EQ(encodeTrimmed(pane[r]), "") << "row " << r + 1 << " of the normal screen";
    }
    EXPECT_EQ(firstLine(directory_.file("status.txt")), std::to_string(status));
    EXPECT_EQ(directory_.file("stderr.txt"), "");
    EXPECT_EQ(directory_.file("after.txt"), directory_.file("before.txt"));
    const std::string state = directory_.file("state.txt");
    for (const char* flag : {"icanon", "echo", "isig"}) {
      EXPECT_TRUE(flagOn(state, flag)) << flag << " is off after the program:\n" << state;
    }
  }

 private:
  static std::string encodeTrimmed(Row row) {
    while (!row.empty() && row.back() == U' ') row.pop_back();
    return encodeUtf8(row);
  }

  const Run& reference_;
  std::string extraArguments_;
  PaneDirectory directory_;
  TmuxServer server_;
  Clock::time_point deadline_;
  std::size_t typed_ = 0;
};

struct RemovedAtEnd {
  fs::path path;
  ~RemovedAtEnd() { fs::remove_all(path); }
};

// One step of a session: the keys typed, whether the wait after them shows a picture, and
// whether it shows the cursor (only a line being typed does; a wait for one key does not).
struct Step {
  std::string keys;
  bool picture = false;
  bool cursor = true;
};

// A linkage whose coupler turns all the way round: the ground (4) plus the coupler (1), the
// longest and the shortest link, are shorter than the crank and the rocker together.
const std::vector<Step> kSession = {
    {"9"},      // erased again by Esc, which must not be taken for the start of a sequence
    {"{ESC}"},  // the empty line again
    {"2\n"},    // the 640 x 480 screen
    {"0,0\n"},  // A0
    {"1,3\n"},  // A1
    {"4,0\n"},  // B0
    {"2,3\n"},  // B1
    {"n\n"},    // no coupler curve
    {"n\n"},    // no fixed centrode
    {"\n"},     // 360 degrees
    {"\n"},     // in steps of 10: 37 rows, so two pauses
    {"\n"},     // first pause
    {"\n"},     // second pause
    {"\n", true, false},   // the display, at its key wait after position 1
    {" "},                 // the rest of the positions; the continue prompt
    {"\n", false, false},  // the menu
    {"C", true, false},    // the fixed centrode, at the same key wait
    {" "},                 // the continue prompt
    {"\n", false, false},  // the menu
    {"Q"},                 // the end
};

TEST(TerminalEndToEnd, SessionShowsTheHeadlessScreensAndGivesTheTerminalBack) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  std::string script;
  for (const Step& step : kSession) script += step.keys;
  const torvek::testing::Run reference = runHeadless("terminal-session", script);
  const RemovedAtEnd removeReference{reference.directory};
  ASSERT_EQ(reference.status, 0) << reference.stderrText;
  // Every key is read at a wait of its own, and each wait leaves a snapshot.
  ASSERT_EQ(reference.snapshots.size(), typedKeys(script).size());

  TerminalSession session("session", reference);
  ASSERT_TRUE(session.start());
  ASSERT_TRUE(session.awaitScreen());
  EXPECT_EQ(session.cursorFlag(), "1") << "at the first prompt";
  for (std::size_t i = 0; i + 1 < kSession.size(); ++i) {
    ASSERT_TRUE(session.type(kSession[i].keys, kSession[i].picture)) << "step " << i + 1;
    // The cursor state is written with the screen, so it is settled once the screen shows.
    EXPECT_EQ(session.cursorFlag(), kSession[i].cursor ? "1" : "0") << "step " << i + 1;
  }
  ASSERT_TRUE(session.typeUntilEnded(kSession.back().keys));
  session.expectTerminalGivenBack(0);
}

TEST(TerminalEndToEnd, BreakWhileALineIsTypedEndsWithStatus2AndGivesTheTerminalBack) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  const std::string typed = "12";
  const torvek::testing::Run reference = runHeadless("terminal-break", typed + "{CTRL+C}x");
  const RemovedAtEnd removeReference{reference.directory};
  ASSERT_EQ(reference.status, 2) << reference.stderrText;
  ASSERT_EQ(reference.snapshots.size(), 4u);
  const std::string atBreak = reference.snapshots[3];
  EXPECT_NE(atBreak.find("? 12*Break*"), std::string::npos) << atBreak;
  EXPECT_NE(atBreak.find("Hit any key to return to system"), std::string::npos) << atBreak;

  TerminalSession session("break", reference);
  ASSERT_TRUE(session.start());
  ASSERT_TRUE(session.awaitScreen());
  ASSERT_TRUE(session.type(typed));
  EXPECT_EQ(session.cursorFlag(), "1") << "while the line is typed";
  ASSERT_TRUE(session.type("{CTRL+C}"));
  EXPECT_EQ(session.cursorFlag(), "0") << "at the key that ends the program";
  ASSERT_TRUE(session.typeUntilEnded("x"));
  session.expectTerminalGivenBack(2);
}

// The first steps of the session from a key script, the rest typed in the pane, all recorded:
// the pane shows the headless screens throughout, and the recording typed again headless
// gives the same snapshots.
TEST(TerminalEndToEnd, AScriptTypedFirstThenTheKeyboardAndTheRecordingTypesItAgain) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  constexpr std::size_t kScriptedSteps = 4;  // up to and with A0
  std::string script;
  std::string scripted;
  for (std::size_t i = 0; i < kSession.size(); ++i) {
    script += kSession[i].keys;
    if (i < kScriptedSteps) scripted += kSession[i].keys;
  }
  const torvek::testing::Run reference = runHeadless("terminal-record", script);
  const RemovedAtEnd removeReference{reference.directory};
  ASSERT_EQ(reference.status, 0) << reference.stderrText;

  TerminalSession session("record", reference,
                          " --keys first.keys --record recorded.keys --csv table.csv");
  std::ofstream(session.directory() / "first.keys") << scripted;
  ASSERT_TRUE(session.start());
  session.scriptTyped(scripted);
  ASSERT_TRUE(session.awaitScreen());
  for (std::size_t i = kScriptedSteps; i + 1 < kSession.size(); ++i) {
    ASSERT_TRUE(session.type(kSession[i].keys, kSession[i].picture)) << "step " << i + 1;
  }
  ASSERT_TRUE(session.typeUntilEnded(kSession.back().keys));
  session.expectTerminalGivenBack(0);

  const std::string recorded = readFile(session.directory() / "recorded.keys");
  EXPECT_EQ(parseKeyScript(recorded), parseKeyScript(script)) << recorded;
  const torvek::testing::Run replay = runHeadless("terminal-replay", recorded);
  const RemovedAtEnd removeReplay{replay.directory};
  EXPECT_EQ(replay.status, 0) << replay.stderrText;
  ASSERT_EQ(replay.snapshots.size(), reference.snapshots.size());
  for (std::size_t i = 1; i <= reference.snapshots.size(); ++i) {
    EXPECT_EQ(replay.snapshots[i - 1], reference.snapshots[i - 1]) << "snapshot " << i;
    EXPECT_EQ(readFile(replay.snapshotPng(i)), readFile(reference.snapshotPng(i)))
        << "snapshot " << i;
  }
  // The table of the session's one sweep: a header and 37 rows.
  const std::string table = readFile(session.directory() / "table.csv");
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 38) << table;
}

// ---------------------------------------------------------------------------------------------
// A stop signal while the table prints.

using Fields = std::vector<std::string>;

// The rows of the position table that the pane shows: the lines of numbers only.
std::vector<Fields> shownTableRows(const std::vector<Row>& pane) {
  std::vector<Fields> rows;
  for (const Row& row : pane) {
    std::istringstream in(encodeUtf8(row));
    Fields numbers;
    bool allNumbers = true;
    for (std::string word; in >> word;) {
      char* end = nullptr;
      std::strtod(word.c_str(), &end);
      allNumbers = allNumbers && *end == '\0' && word.find('.') != std::string::npos;
      numbers.push_back(word);
    }
    if (allNumbers && numbers.size() >= 7) rows.push_back(numbers);
  }
  return rows;
}

// A CSV number as the table prints it: the stored float to three decimals.
std::string asTablePrintsIt(const std::string& number) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f",
                static_cast<double>(std::strtof(number.c_str(), nullptr)));
  return text;
}

constexpr std::size_t kCsvColumns = 25;

// The CSV's rows after its header, each checked whole: every column, the step numbers in
// order from 1, an assembled position, and its sweep's inputs; each row's position as the
// table shows it (THETA, AX, ..., PY) goes to `rows`.
::testing::AssertionResult wholeCsvRows(const std::string& text, const std::string& range,
                                        const std::string& increment, std::vector<Fields>& rows) {
  if (text.empty() || text.back() != '\n') {
    return ::testing::AssertionFailure() << "the CSV does not end with a whole line";
  }
  const CsvTable csv(text);
  if (csv.names().size() != kCsvColumns || !csv.has("THETA")) {
    return ::testing::AssertionFailure() << "header: " << text.substr(0, text.find('\n'));
  }
  for (std::size_t r = 0; r < csv.rows(); ++r) {
    if (csv.text(r, "sweep") != "1" || csv.text(r, "step") != std::to_string(r + 1) ||
        csv.text(r, "outcome") != "assembled" || csv.text(r, "range") != range ||
        csv.text(r, "increment") != increment || csv.text(r, "mode") != "VGA") {
      return ::testing::AssertionFailure() << "row " << r + 1;
    }
    Fields position;
    for (const char* name : {"THETA", "AX", "AY", "BX", "BY", "CX", "CY", "PX", "PY"}) {
      position.push_back(csv.text(r, name));
    }
    rows.push_back(position);
  }
  return ::testing::AssertionSuccess();
}

constexpr const char* kLinkageKeys = "2\n0,0\n1,3\n4,0\n2,3\nn\nn\n";  // as in kSession
constexpr int kRowsPerPause = 16;

// SIGTERM at the table's first pause, typed up to there in the pane: the CSV holds the rows
// shown, each as the table rounds it, and the recording every key typed; the terminal is given
// back by the run's own end, and the program then ends by the signal.
TEST(TerminalEndToEnd, SigtermAtTheFirstTablePauseLeavesTheRowsShownInTheCsv) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  const std::vector<std::string> steps = {"2\n", "0,0\n", "1,3\n", "4,0\n", "2,3\n",
                                          "n\n", "n\n",   "\n",    "\n"};  // 360 in steps of 10
  std::string typed;
  for (const std::string& step : steps) typed += step;
  const torvek::testing::Run reference = runHeadless("terminal-sigterm-pause", typed);
  const RemovedAtEnd removeReference{reference.directory};
  ASSERT_EQ(reference.status, 3) << reference.stderrText;

  TerminalSession session("sigterm-pause", reference, " --csv table.csv --record recorded.keys");
  ASSERT_TRUE(session.start());
  ASSERT_TRUE(session.awaitScreen());
  for (const std::string& step : steps) ASSERT_TRUE(session.type(step)) << step;
  const std::vector<Fields> shown = shownTableRows(session.screen());
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(kRowsPerPause));
  ASSERT_TRUE(session.signal(SIGTERM));
  ASSERT_TRUE(session.awaitEnded());
  session.expectTerminalGivenBack(128 + SIGTERM);
  EXPECT_EQ(session.file("ending.txt"), "signal " + std::to_string(SIGTERM) + "\n");

  std::vector<Fields> rows;
  ASSERT_TRUE(wholeCsvRows(session.file("table.csv"), "360", "10", rows));
  ASSERT_EQ(rows.size(), shown.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    Fields rounded;
    for (std::size_t column = 0; column < shown[r].size() && column < rows[r].size(); ++column) {
      rounded.push_back(asTablePrintsIt(rows[r][column]));
    }
    EXPECT_EQ(rounded, shown[r]) << "row " << r + 1;
  }
  const std::string recorded = session.file("recorded.keys");
  EXPECT_EQ(parseKeyScript(recorded), parseKeyScript(typed)) << recorded;
}

// SIGTERM while a long table pages by (a key script answers its pauses faster than the pane can
// show them): the run ends at a pause or at a check of the sweep, and the CSV holds every row
// up to there, whole, and the recording exactly the keys read.
TEST(TerminalEndToEnd, SigtermWhileALongTablePrintsLeavesEveryRowWhole) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  constexpr int kRows = 36001;  // 360 degrees in steps of 0.01
  const std::string inputs = std::string(kLinkageKeys) + "360\n0.01\n";
  const torvek::testing::Run reference = runHeadless("terminal-sigterm-long", "");  // unused
  const RemovedAtEnd removeReference{reference.directory};

  TerminalSession session("sigterm-long", reference,
                          " --keys long.keys --csv table.csv --record recorded.keys");
  std::ofstream(session.directory() / "long.keys")
      << inputs << std::string(kRows / kRowsPerPause, '\n');
  ASSERT_TRUE(session.start());
  // Some way into the table, by what the CSV has at its pauses.
  const auto lines = [&] {
    const std::string text = session.file("table.csv");
    return std::count(text.begin(), text.end(), '\n');
  };
  for (const auto limit = Clock::now() + kSessionLimit; lines() < 2000 && Clock::now() < limit;) {
    std::this_thread::sleep_for(kPollInterval);
  }
  ASSERT_TRUE(session.signal(SIGTERM));
  ASSERT_TRUE(session.awaitEnded());
  session.expectTerminalGivenBack(128 + SIGTERM);
  EXPECT_EQ(session.file("ending.txt"), "signal " + std::to_string(SIGTERM) + "\n");

  std::vector<Fields> rows;
  ASSERT_TRUE(wholeCsvRows(session.file("table.csv"), "360", "0.01", rows));
  const int count = static_cast<int>(rows.size());
  EXPECT_GE(count, 2000 - 1);
  EXPECT_LT(count, kRows) << "the table ended before the signal came";
  // At a pause, after its rows; or at a check of the sweep, before the row of its step.
  const bool atPause = count % kRowsPerPause == 0;
  EXPECT_TRUE(atPause || (count + 1) % kStepsBetweenStopChecks == 0) << count << " rows";
  // The keys read: the inputs, and ENTER at every pause passed.
  const int pausesPassed = atPause ? count / kRowsPerPause - 1 : count / kRowsPerPause;
  const std::string recorded = session.file("recorded.keys");
  const std::vector<Key> read = parseKeyScript(recorded);
  const std::vector<Key> expected = parseKeyScript(inputs + std::string(pausesPassed, '\n'));
  EXPECT_EQ(read.size(), expected.size()) << count << " rows";
  EXPECT_TRUE(read == expected) << count << " rows";
}

}  // namespace
}  // namespace torvek::testing
