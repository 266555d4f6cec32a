// A mechanism's linkage file as a process: `torvek analyse ... --save FILE` writes it,
// `torvek analyse FILE` gives the same rows, facts and document as the options it was saved
// from (with the command line's options over the file's), and every reader of four-bars
// refuses it with status 64 before it shows or writes anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/end_to_end_fixture.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

using Result = CapturedRun;

// The subcommand is part of the arguments here, because the refusals also start the interactive
// program and `synthesise`.
Result run(const fs::path& dir, const std::vector<std::string>& arguments) {
  return runCaptured(dir, arguments);
}

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Calls are nested, as in with({"analyse"}, with(options, more)), to put the subcommand first and
// the output options last.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& more) {
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

// One of each kind, with every option of its own given away from its default.
struct Kind {
  // Serves as the saved file's name and as the trace, so it must be unique; it need not be a kind
  // the program knows.
  const char* name;
  // Each name is followed directly by its value, if it has one; replaced() relies on that.
  std::vector<std::string> options;
};

// The order is part of the contract: the override cases pick a kind by its index, and the refusals
// use the first one. The list is built once, so references to its entries stay valid.
const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      {"slider-crank",
       {"--slider-crank", "1.5,4,0.5", "--crank-angle", "10", "--slide-angle", "20", "--a0", "1,2",
        "--unit", "mm", "--speed", "3", "--acceleration", "0.5"}},
      {"slider-crank-by-slider",
       {"--slider-crank", "1,3", "--input", "slider", "--through-limits"}},
      {"inverted-slider-crank",
       {"--inverted-slider-crank", "1,2,4", "--crank-angle", "30", "--ground-angle", "-90", "--a0",
        "1,1", "--range", "200", "--step", "-2.5"}},
      {"watt-ii",
       {"--six-bar", "watt-ii", "--a0", "0,0", "--a1", "0,1", "--b0", "4,0", "--b1", "3,3.2",
        "--c1", "4.5,1.5", "--d1", "7,2.5", "--d0", "7.5,-0.5"}},
      {"stephenson-iii",
       {"--six-bar", "stephenson-iii", "--a0", "0,0", "--a1", "0,1", "--b0", "4,0", "--b1", "3,3.2",
        "--p1", "2,4", "--d1", "5,5", "--d0", "6,2", "--step", "3"}},
      {"slider-six-bar",
       {"--six-bar", "slider", "--a0", "0,0", "--a1", "0,1", "--b0", "4,0", "--b1", "3,3.2", "--p1",
        "1.5,3.8", "--d1", "4.5,5.5", "--slide-angle", "15", "--unit", "in"}},
  };
  return all;
}

// Each kind is run from options and saved, then opened from the file with nothing but output
// options, so its lengths, points, angles, unit and motion can come only from the file.
TEST(AnalyseMechanismFile, TheSavedFileGivesTheSameRowsFactsAndDocument) {
  const fs::path dir = freshDirectory("analyse-mechanism-file-same");
  for (const Kind& k : kinds()) {
    SCOPED_TRACE(k.name);
    const std::string file = std::string(k.name) + ".json";
    const Result given =
        run(dir, with({"analyse"}, with(k.options, {"--facts", "given.csv", "--save", file})));
    ASSERT_EQ(given.status, 0) << given.err;
    const nlohmann::json saved = nlohmann::json::parse(readFile(dir / file));
    // A mechanism is saved as version 2 and without the four-bar's "linkage" field.
    EXPECT_EQ(saved["torvek"], 2);
    EXPECT_FALSE(saved.contains("linkage"));
    // The facts go to a second name so that both files remain to be compared.
    const Result opened = run(dir, {"analyse", file, "--facts", "opened.csv"});
    ASSERT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(opened.out, given.out);
    EXPECT_EQ(opened.err, given.err);
    EXPECT_EQ(readFile(dir / "opened.csv"), readFile(dir / "given.csv"));
    // The JSON document names the mechanism and its motion as the options did.
    EXPECT_EQ(run(dir, {"analyse", file, "--format", "json"}).out,
              run(dir, with({"analyse"}, with(k.options, {"--format", "json"}))).out);
    // Saved again from the file, it is the same file.
    ASSERT_EQ(run(dir, {"analyse", file, "--save", "again.json", "--output", "/dev/null"}).status,
              0);
    // Saving what was read must reproduce the file byte for byte.
    EXPECT_EQ(readFile(dir / "again.json"), readFile(dir / file));
  }
}

// The options with those of `over` in place of theirs: a value replaced, another option added,
// --stop-at-limits in place of --through-limits.
std::vector<std::string> replaced(std::vector<std::string> options,
                                  const std::vector<std::string>& over) {
  for (std::size_t n = 0; n < over.size(); ++n) {
    // An option is a flag when it is the last word or when another option follows. The test is for
    // two dashes, so a negative value such as "-40" still counts as a value.
    const bool flag = n + 1 == over.size() || over[n + 1].rfind("--", 0) == 0;
    // --stop-at-limits has to find its opposite, as the options being changed hold
    // --through-limits.
    const auto at = std::find(options.begin(), options.end(),
                              over[n] == "--stop-at-limits" ? "--through-limits" : over[n]);
    if (flag) {
      // The old flag is taken out before the new one is appended, so the list never holds both
      // --through-limits and --stop-at-limits.
      if (at != options.end()) options.erase(at);
      options.push_back(over[n]);
      continue;
    }
    // A value is changed where it stands and a new pair goes to the end. For the first kind,
    // --crank-angle 10 becomes -40 in place, while --step 15 is appended.
    if (at != options.end()) {
      *(at + 1) = over[n + 1];
    } else {
      options.insert(options.end(), {over[n], over[n + 1]});
    }
    // Steps over the value, on top of the loop's own step over the name.
    ++n;
  }
  return options;
}

// The saved file with overriding options is compared with one command line on which replaced() has
// already made the same changes, so no option is given twice there.
TEST(AnalyseMechanismFile, TheCommandLinesOptionsGoOverTheFiles) {
  const fs::path dir = freshDirectory("analyse-mechanism-file-over");
  struct Case {
    std::size_t kind;
    std::vector<std::string> over;
  };
  // The number is an index into kinds(): 1 is the slider-driven crank, the one whose options hold
  // --through-limits for --stop-at-limits to undo.
  const Case cases[] = {
      {0, {"--step", "15", "--crank-angle", "-40", "--unit", "cm"}},
      {1, {"--stop-at-limits", "--range", "1.5", "--step", "0.25"}},
      {2, {"--ground-angle", "10", "--speed", "-2"}},
      {3, {"--d1", "7.1,2.4", "--c1", "4.4,1.6"}},
      {4, {"--p1", "2.1,3.9", "--range", "90"}},
      {5, {"--slide-angle", "25", "--a0", "0.1,0"}},
  };
  for (const Case& c : cases) {
    const Kind& k = kinds()[c.kind];
    SCOPED_TRACE(std::string(k.name) + " " + c.over[0]);
    const std::string file = std::string(k.name) + ".json";
    ASSERT_EQ(
        run(dir, with({"analyse"}, with(k.options, {"--save", file, "--output", "/dev/null"})))
            .status,
        0);
    // Saves while overriding, so over.json should hold the merged mechanism; it is run without
    // options below.
    const Result overFile = run(dir, with({"analyse", file, "--save", "over.json"}, c.over));
    const Result onLine = run(dir, with({"analyse"}, replaced(k.options, c.over)));
    // The reference run has to succeed first, since two failed runs could agree by both printing
    // nothing.
    ASSERT_EQ(onLine.status, 0) << onLine.err;
    EXPECT_EQ(overFile.status, 0) << overFile.err;
    EXPECT_EQ(overFile.out, onLine.out);
    // What is saved then is the mechanism as the options left it.
    EXPECT_EQ(run(dir, {"analyse", "over.json"}).out, onLine.out);
  }
}

TEST(AnalyseMechanismFile, ReadersOfFourBarsAndWrongFilesAreRefused) {
  const fs::path dir = freshDirectory("analyse-mechanism-file-refused");
  // A valid slider-crank file, so the cases that use it are refused for what it holds or for the
  // options beside it, not for being malformed.
  ASSERT_EQ(run(dir, with({"analyse"},
                          with(kinds()[0].options, {"--save", "sc.json", "--output", "/dev/null"})))
                .status,
            0);
  writeFile(dir / "keys.txt", "\n");
  // The mechanism itself is sound; only the version number does not go with it.
  writeFile(dir / "v1.json",
            "{\"torvek\": 1, \"mechanism\": {\"kind\": \"slider-crank\", \"lengths\": "
            "{\"crank\": 1, \"rod\": 3}}}\n");
  writeFile(dir / "driver.json",
            "{\"torvek\": 2, \"mechanism\": {\"kind\": \"slider-crank\", \"lengths\": "
            "{\"crank\": 1, \"rod\": 3}}, \"motion\": {\"driver\": \"crank\"}}\n");
  // The crank's end stays between 1 and 3 from the slide line, because the offset is 2 and the
  // crank 1. A rod of 0.5 therefore cannot reach the line at any angle.
  writeFile(dir / "short.json",
            "{\"torvek\": 2, \"mechanism\": {\"kind\": \"slider-crank\", \"lengths\": "
            "{\"crank\": 1, \"rod\": 0.5, \"offset\": 2}}}\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  // Status 65 is expected only for short.json, which reads correctly but describes something that
  // cannot be put together. The rest are errors in the command or the file and end with 64.
  const Case cases[] = {
      // The interactive program analyses four-bars: it refuses before its first screen.
      {{"--headless", "--keys", "keys.txt", "--transcript", "t.txt", "--snapshots", "shots",
        "--linkage", "sc.json"},
       64,
       "sc.json:4: mechanism: holds a slider-crank, not a four-bar"},
      {{"synthesise", "motion", "--poses", "sc.json", "--output", "d.csv"}, 64, "not a four-bar"},
      {{"analyse", "sc.json", "--slider-crank", "1,3"}, 64, "holds its own slider-crank"},
      {{"analyse", "sc.json", "--six-bar", "watt-ii"}, 64, "holds its own slider-crank"},
      {{"analyse", "sc.json", "--lengths", "4,1,3,3"}, 64, "--lengths is the four-bar's"},
      {{"analyse", "sc.json", "--ground-angle", "5"}, 64, "--ground-angle goes with"},
      {{"analyse", "sc.json", "--output", "sc.json"}, 64, "name the same file"},
      {{"analyse", "v1.json"}, 64, "v1.json:1: mechanism: belongs to a file of version 2"},
      {{"analyse", "driver.json"}, 64, "motion.driver: belongs to a four-bar's motion"},
      {{"analyse", "short.json", "--save", "s.json"}, 65, "cannot be assembled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Result r = run(dir, c.arguments);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Nothing on standard output shows that the refusal came before any rows or screen.
    EXPECT_EQ(r.out, "");
  }
  // These are the output names the cases asked for: two from the interactive run, one from
  // `synthesise` and one from --save. A single check after the loop covers them, since no case may
  // create one.
  for (const char* unwritten : {"t.txt", "shots", "d.csv", "s.json"}) {
    EXPECT_FALSE(fs::exists(dir / unwritten)) << unwritten;
  }
}

}  // namespace
}  // namespace torvek::testing
