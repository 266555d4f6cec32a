// Reading "can this terminal move the cursor" from compiled terminfo entries: small entries made
// here in both formats, with the capability present, absent and cancelled, and broken ones.
#include "platform/terminal_capability.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace torvek {
namespace {

namespace fs = std::filesystem;

void putShort(std::string& bytes, int value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>((value >> 8) & 0xFF);
}

// A compiled entry with `strings` string capabilities, of which only cup (number 10) is given
// the offset `cupOffset` into a table holding "\x1b[%i%p1%d;%p2%dH".
std::string entry(int magic, int strings, int cupOffset, const std::string& names = "t|test") {
  const std::string table = std::string("\x1b[%i%p1%d;%p2%dH") + '\0';
  const int bools = 3;  // with the names' final NUL an even count: no padding byte
  const int numbers = 2;
  std::string bytes;
  putShort(bytes, magic);
  putShort(bytes, static_cast<int>(names.size() + 1));
  putShort(bytes, bools);
  putShort(bytes, numbers);
  putShort(bytes, strings);
  putShort(bytes, static_cast<int>(table.size()));
  bytes += names + '\0';
  bytes += std::string(bools, '\1');
  if (bytes.size() % 2) bytes += '\0';
  for (int i = 0; i < numbers; ++i) {
    putShort(bytes, 80);
    if (magic == 01036) putShort(bytes, 0);
  }
  for (int i = 0; i < strings; ++i) putShort(bytes, i == 10 ? cupOffset : -1);
  return bytes + table;
}

struct EntryCase {
  const char* name;
  std::string bytes;
  std::optional<bool> expected;
};

void PrintTo(const EntryCase& c, std::ostream* out) {
  *out << c.name;
}

class Terminfo : public ::testing::TestWithParam<EntryCase> {};

TEST_P(Terminfo, TellsWhetherTheCursorCanBeAddressed) {
  EXPECT_EQ(terminfoHasCursorAddressing(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, Terminfo,
    ::testing::Values(EntryCase{"16-bit numbers, cup present", entry(0432, 20, 0), true},
                      EntryCase{"32-bit numbers, cup present", entry(01036, 20, 0), true},
                      EntryCase{"odd names: a padding byte", entry(0432, 20, 0, "odd"), true},
                      EntryCase{"cup absent", entry(0432, 20, -1), false},
                      EntryCase{"cup cancelled", entry(0432, 20, -2), false},
                      EntryCase{"too few strings to have cup", entry(0432, 5, 0), false},
                      EntryCase{"cup beyond the table", entry(0432, 20, 400), false},
                      EntryCase{"cut short", entry(0432, 20, 0).substr(0, 30), std::nullopt},
                      EntryCase{"not terminfo", std::string(64, 'x'), std::nullopt},
                      EntryCase{"empty", std::string(), std::nullopt}));

TEST(TerminalCapability, DumbCannotAndUnknownNamesAreTakenAsAnsi) {
  const fs::path dir =
      fs::temp_directory_path() / ("torvek-terminfo-" + std::to_string(::getpid()));
  fs::create_directories(dir / "p");
  fs::create_directories(dir / "71");  // 'q' filed under its code, as some systems do
  std::ofstream(dir / "p" / "printer", std::ios::binary) << entry(0432, 20, -1);
  std::ofstream(dir / "71" / "quick", std::ios::binary) << entry(01036, 20, 0);
  const std::vector<std::string> dirs = {(dir / "missing").string(), dir.string()};
  EXPECT_FALSE(terminalAddressesCursor("dumb", {}));
  EXPECT_FALSE(terminalAddressesCursor("printer", dirs));
  EXPECT_TRUE(terminalAddressesCursor("quick", dirs));
  EXPECT_TRUE(terminalAddressesCursor("no-such-terminal", dirs));
  EXPECT_TRUE(terminalAddressesCursor("", dirs));
  EXPECT_TRUE(terminalAddressesCursor("../p/printer", dirs));  // a path is not a name
  fs::remove_all(dir);
}

TEST(TerminalCapability, TheSystemsOwnEntriesWhereInstalled) {
  const std::vector<std::string> dirs = terminfoDirectories();
  bool found = false;
  for (const std::string& d : dirs) found = found || fs::exists(d + "/d/dumb");
  if (!found) GTEST_SKIP() << "no terminfo database here";
  EXPECT_FALSE(terminalAddressesCursor("dumb", dirs));
  EXPECT_TRUE(terminalAddressesCursor("xterm", dirs));
}

}  // namespace
}  // namespace torvek
