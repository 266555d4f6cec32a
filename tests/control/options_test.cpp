// The command line: surfaces, values and the one-line errors.
#include "control/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvek {
namespace {

using Args = std::vector<std::string>;

TEST(Options, ChoosesAndConfiguresTheSurface) {
  // With no arguments the surface stays an empty string, meaning none was chosen, and the scale is
  // 2.
  EXPECT_EQ(parseOptions({}).surface, "");
  EXPECT_EQ(parseOptions({}).scale, 2);
  // An option's value may follow as the next argument or after an equals sign; both spellings are
  // tried here and below.
  EXPECT_EQ(parseOptions({"--surface", "terminal"}).surface, "terminal");
  EXPECT_EQ(parseOptions({"--surface=window", "--scale", "3"}).scale, 3);
  EXPECT_TRUE(parseOptions({"--fullscreen"}).fullscreen);

  const Options keys = parseOptions({"--keys", "k.txt", "--snapshots", "out", "--transcript=t"});
  EXPECT_EQ(keys.surface, "headless");  // --keys implies headless
  EXPECT_EQ(keys.keysPath, "k.txt");
  EXPECT_EQ(keys.snapshotDirectory, "out");
  EXPECT_EQ(keys.transcriptPath, "t");
  // The dash for standard input is handed on as it was typed.
  EXPECT_EQ(parseOptions({"--headless", "--keys", "-"}).keysPath, "-");
  // A window or a terminal asked for types the script first and keeps its keyboard.
  EXPECT_EQ(parseOptions({"--surface", "window", "--keys", "k"}).surface, "window");
  EXPECT_EQ(parseOptions({"--keys", "k", "--surface=terminal"}).surface, "terminal");
  const Options outputs =
      parseOptions({"--csv", "t.csv", "--pictures=pics", "--record", "r.txt", "--surface=window"});
  EXPECT_EQ(outputs.surface, "window");
  EXPECT_EQ(outputs.csvPath, "t.csv");
  EXPECT_EQ(outputs.picturesDirectory, "pics");
  EXPECT_EQ(outputs.recordPath, "r.txt");
  EXPECT_TRUE(parseOptions({"--help"}).help);
  EXPECT_TRUE(parseOptions({"--version"}).version);
}

struct WrongCase {
  Args arguments;
  std::string message;
};

TEST(Options, WrongOptionsGiveOneLineMessages) {
  // A value missing altogether and a value given but empty are different errors, as --csv and
  // --pictures= show. A number must use up the whole argument, so 2x is refused rather than read
  // as 2. --headless counts as choosing a surface and clashes with --surface. --snapshots fails
  // here because nothing chose headless; in the test above --keys did.
  const WrongCase cases[] = {
      {{"--bogus"}, "unknown option '--bogus' (see torvek --help)"},
      {{"--surface", "paper"}, "unknown surface 'paper' (window, terminal, canvas or headless)"},
      {{"--scale"}, "option --scale needs a value"},
      {{"--scale", "0"}, "--scale needs a whole number from 1 to 16, not '0'"},
      {{"--scale", "2x"}, "--scale needs a whole number from 1 to 16, not '2x'"},
      {{"--headless"}, "the headless surface needs --keys FILE"},
      {{"--surface", "terminal", "--keys", "-"},
       "--keys - reads standard input, where the terminal surface reads its keys"},
      {{"--csv"}, "option --csv needs a value"},
      {{"--pictures="}, "--pictures needs a directory"},
      {{"--record", ""}, "--record needs a file name"},
      {{"--snapshots", "d"}, "--snapshots and --transcript work only with the headless surface"},
      {{"--fullscreen=yes"}, "option --fullscreen takes no value"},
      {{"--headless", "--surface", "terminal"}, "more than one surface chosen"},
  };
  for (const WrongCase& c : cases) {
    try {
      parseOptions(c.arguments);
      // Reached only if parseOptions returned. Without it, a wrong option that was accepted would
      // pass unnoticed.
      ADD_FAILURE() << "accepted: " << c.arguments[0];
    } catch (const OptionsError& e) {
      EXPECT_EQ(e.message, c.message);
    }
  }
}

}  // namespace
}  // namespace torvek
