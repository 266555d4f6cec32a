// `torvek analyse` with its linkage from a file or as lengths: a saved file gives the same rows
// byte for byte, options override the file, bad files are one line naming file, line and field
// (status 64, nothing written), and lengths that cannot close are status 65.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/csv_reader.h"
#include "support/end_to_end_fixture.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

// A run and the read() and write() helpers resolve names against one directory, so "l.json" in an
// argument list is the file a test has just written. Files stay between runs of a test, and a
// later run may overwrite or reuse them.
class AnalyseInputTest : public EndToEndTest {
 protected:
  // The test's one directory, where every run of it works.
  const fs::path& here() {
    // An empty path marks that directory() has not been asked yet; after the first call the stored
    // path is returned, so the runs of a test see each other's files.
    if (here_.empty()) here_ = directory();
    return here_;
  }
  // Runs `torvek analyse ARGS` there.
  ProgramRun analyse(std::vector<std::string> arguments, const char* spelling = "analyse") {
    // The subcommand has to come first. The list is a copy, so a caller can pass the same options
    // again with another spelling.
    arguments.insert(arguments.begin(), spelling);
    return runArguments(here(), arguments);
  }
  std::string read(const std::string& name) { return readFile(here() / name); }
  void write(const std::string& name, const std::string& text) {
    // Binary mode keeps newlines as given, and the temporary stream closes at the end of the
    // statement, so the text is on disk before the program is run. An older file of that name is
    // replaced.
    std::ofstream(here() / name, std::ios::binary) << text;
  }

 private:
  fs::path here_;
};

// Takes the base by value and appends to the copy, so shared option lists such as `points` stay
// unchanged from case to case.
std::vector<std::string> with(std::vector<std::string> base, const std::vector<std::string>& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

int lineCount(const std::string& text) {
  int n = 0;
  // Adds one per newline, so a last line without its newline is not counted: "a\nb" gives 1. A
  // message that must count as one line therefore has to contain its newline.
  for (const char c : text) n += c == '\n';
  return n;
}

// Each linkage is run from options while being saved, then run again from the saved file alone,
// once per output format. The linkages differ in driver, limits, unit and assembly, so a setting
// lost in saving shows as a difference in rows, facts or messages.
TEST_F(AnalyseInputTest, ASavedLinkageReadBackGivesTheSameRowsByteForByte) {
  const std::vector<std::vector<std::string>> linkages = {
      {"--a0", "0,0", "--a1", "0,3", "--b0", "4,0", "--b1", "1,3", "--p1", "0.1,2.7"},
      {"--a0", "0.1,-0.2", "--a1", "1.3,0.3", "--b0", "4.7,0.1", "--b1", "4.1,3.3", "--driver",
       "crank", "--step", "-7.3", "--range", "300", "--speed", "2.5", "--acceleration", "-0.3"},
      {"--lengths", "100,40,120,80", "--crank-angle", "60", "--coupler-point", "60,20", "--driver",
       "crank", "--step", "15", "--unit", "mm"},
      {"--lengths", "4,1,4,3", "--crank-angle", "33.3", "--assembly", "crossed", "--a0", "-2,1",
       "--ground-angle", "17", "--driver", "rocker", "--through-limits", "--step", "2.5"},
  };
  for (const auto& linkage : linkages) {
    // The value of the first option, such as "0.1,-0.2", is enough to tell the four linkages
    // apart.
    SCOPED_TRACE(linkage[1]);
    for (const char* format : {"csv", "json"}) {
      const ProgramRun saved =
          analyse(with(linkage, {"--format", format, "--output", "first.out", "--facts",
                                 "first.facts", "--save", "l.json"}));
      ASSERT_EQ(saved.status, 0) << saved.stderrText;
      // Only the format and output names are repeated here. The motion, such as a step of -7.3 or
      // going through limits, has to come out of l.json.
      const ProgramRun again = analyse(
          {"l.json", "--format", format, "--output", "second.out", "--facts", "second.facts"});
      ASSERT_EQ(again.status, 0) << again.stderrText;
      EXPECT_EQ(again.stderrText, saved.stderrText);
      // Two empty files would also compare equal, so this makes sure there are rows to compare.
      EXPECT_GT(lineCount(read("first.out")), 5);
      EXPECT_EQ(read("second.out"), read("first.out"));
      EXPECT_EQ(read("second.facts"), read("first.facts"));
      // Saved from the file, the file is the same.
      ASSERT_EQ(analyse({"l.json", "--save", "l2.json", "--output", "x.out"}).status, 0);
      // Reading and saving must be a fixed point, otherwise a file would drift each time it was
      // opened and saved.
      EXPECT_EQ(read("l2.json"), read("l.json"));
    }
  }
}

// Every case is run twice, from the file with overriding options and from options alone, and the
// rows must match. That shows both that the option wins and that whatever it does not touch still
// comes from the file.
TEST_F(AnalyseInputTest, OptionsOnTheCommandLineOverrideTheFile) {
  write("l.json", R"({"torvek": 1, "linkage": {"a0": [0, 0], "a1": [0, 3], "b0": [4, 0],
    "b1": [1, 3], "p1": [0.5, 2]}, "motion": {"driver": "coupler", "step": 30, "range": 90}})");
  const std::vector<std::string> points = {"--a0", "0,0", "--a1", "0,3",
                                           "--b0", "4,0", "--b1", "1,3"};
  struct Case {
    std::vector<std::string> overriding;  // given after the file
    std::vector<std::string> alone;       // the same linkage and motion without the file
  };
  // The file's driver, coupler, has no counterpart in `alone`, so the comparison also relies on
  // coupler being what the program uses when no driver is given. In the third case a coupler point
  // given on the line replaces the file's p1; in the last, the lengths replace the four points
  // while p1, step and range stay the file's.
  const std::vector<Case> cases = {
      {{}, with(points, {"--p1", "0.5,2", "--step", "30", "--range", "90"})},
      {{"--step", "-10"}, with(points, {"--p1", "0.5,2", "--step", "-10", "--range", "90"})},
      {{"--b1", "1.5,3", "--coupler-point", "1,1"},
       {"--a0", "0,0", "--a1", "0,3", "--b0", "4,0", "--b1", "1.5,3", "--coupler-point", "1,1",
        "--step", "30", "--range", "90"}},
      {{"--through-limits", "--range", "400"},
       with(points, {"--p1", "0.5,2", "--step", "30", "--range", "400", "--through-limits"})},
      {{"--lengths", "4,1,3,3", "--crank-angle", "90"},
       {"--lengths", "4,1,3,3", "--crank-angle", "90", "--p1", "0.5,2", "--step", "30", "--range",
        "90"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alone[1] + (c.overriding.empty() ? "" : " " + c.overriding[0]));
    const ProgramRun fromFile = analyse(with({"l.json", "--output", "a.csv"}, c.overriding));
    ASSERT_EQ(fromFile.status, 0) << fromFile.stderrText;
    const ProgramRun alone = analyse(with(c.alone, {"--output", "b.csv"}));
    ASSERT_EQ(alone.status, 0) << alone.stderrText;
    EXPECT_EQ(read("a.csv"), read("b.csv"));
  }
  // A file's through_limits is undone by --stop-at-limits.
  write("through.json", R"({"torvek": 1, "linkage": {"a0": [0, 0], "a1": [0, 2], "b0": [5, 0],
    "b1": [3, 4]}, "motion": {"through_limits": true, "step": 5}})");
  // The same points and step as through.json but without its through_limits, so this list matches
  // the file only once --stop-at-limits is added there, or --through-limits here.
  const std::vector<std::string> crankRocker = {"--a0", "0,0",  "--a1", "0,2",    "--b0",
                                                "5,0",  "--b1", "3,4",  "--step", "5"};
  ASSERT_EQ(analyse({"through.json", "--stop-at-limits", "--output", "a.csv"}).status, 0);
  ASSERT_EQ(analyse(with(crankRocker, {"--output", "b.csv"})).status, 0);
  EXPECT_EQ(read("a.csv"), read("b.csv"));
  ASSERT_EQ(analyse({"through.json", "--output", "a.csv"}).status, 0);
  ASSERT_EQ(analyse(with(crankRocker, {"--through-limits", "--output", "b.csv"})).status, 0);
  EXPECT_EQ(read("a.csv"), read("b.csv"));
  EXPECT_NE(read("a.csv").size(), 0u);
}

TEST_F(AnalyseInputTest, BadFilesAreOneLineNamingFileLineAndFieldWithNothingWritten) {
  // Holds no newline and no trailing comma, so each case decides on which line the linkage, and
  // the field after it, falls.
  const std::string points =
      R"("linkage": {"a0": [0, 0], "a1": [0, 3], "b0": [4, 0], "b1": [1, 3]})";
  struct Case {
    std::string content;
    std::string named;  // a part of the message after "torvek analyse: bad.json"
  };
  const std::vector<Case> cases = {
      {"not json at all\n", ":1: not JSON"},
      {"{\"torvek\": 1,\n" + points + ",\n\"motion\": {\"step\": 0}}", ":3: motion.step"},
      {"{\"torvek\": 3,\n" + points + "}", ":1: torvek: the file is of version 3"},
      {"{\"torvek\": 1,\n" + points + ",\n\n\"speed\": 3}", ":4: speed: is not a field"},
      {"{\"torvek\": 1}", ":1: \"linkage\" is missing"},
      {"{\"torvek\": 1,\n\"linkage\": {\"a0\": [0, 0], \"a1\": [0, 3], \"b0\": [4, 0], \"b1\": "
       "[1, true]}}",
       ":2: linkage.b1[1]: wants a number, not true or false"},
      {"{\"torvek\": 1,\n\"linkage\": {\"a0\": [0, 0], \"a1\": [0, 3], \"b0\": [4, 0], \"b1\": "
       "[1, 1e400]}}",
       ":2: linkage.b1[1]: is not a finite number"},
      {"{\"torvek\": 1, \"notes\": \"" + std::string(1 << 20, 'x') + "\", " + points + "}",
       ": is larger than 1024 kB"},
      {"{\"torvek\": 1, \"linkage\": {\"lengths\": {\"ground\": 100, \"crank\": 40, \"coupler\": "
       "120, \"rocker\": 80},\n \"points\": {\"a0\": [0, 0], \"a1\": [40, 0], \"b0\": [100, 0], "
       "\"b1\": [1, 2]}}}",
       ":2: linkage.points.b1: is not where the lengths put it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    write("bad.json", c.content);
    // Both a rows file and a saved file are asked for, so the checks below can tell that a refusal
    // comes before either is created.
    const ProgramRun r = analyse({"bad.json", "--output", "rows.csv", "--save", "saved.json"});
    EXPECT_EQ(r.status, 64) << r.stderrText;
    EXPECT_EQ(lineCount(r.stderrText), 1) << r.stderrText;
    // rfind with position 0 tests for a prefix: the message must begin with the program, the file
    // and the place, while the wording after that is left open.
    EXPECT_EQ(r.stderrText.rfind("torvek analyse: bad.json" + c.named, 0), 0u) << r.stderrText;
    EXPECT_FALSE(fs::exists(here() / "rows.csv"));
    EXPECT_FALSE(fs::exists(here() / "saved.json"));
  }
  // A path that exists but is a directory must get its own message, not one about its content.
  fs::create_directory(here() / "folder.json");
  const ProgramRun folder = analyse({"folder.json"});
  EXPECT_EQ(folder.status, 64);
  EXPECT_EQ(folder.stderrText, "torvek analyse: folder.json: is a directory, not a linkage file\n");
  const ProgramRun missing = analyse({"missing.json"});
  EXPECT_EQ(missing.status, 64);
  EXPECT_EQ(missing.stderrText,
            "torvek analyse: missing.json: cannot read the linkage file: No such file or "
            "directory\n");
  if (::geteuid() != 0) {  // the superuser reads any file
    write("locked.json", "{}");
    // The file exists but its owner may not open it, which separates this refusal from that of a
    // missing file.
    fs::permissions(here() / "locked.json", fs::perms::none);
    const ProgramRun locked = analyse({"locked.json"});
    EXPECT_EQ(locked.status, 64);
    EXPECT_NE(locked.stderrText.find("locked.json: cannot read"), std::string::npos);
  }
}

TEST_F(AnalyseInputTest, LengthsGiveTheTextbooksTriangles) {
  // Ground 4, crank 1, coupler sqrt(18), rocker 3 with the crank along the ground: B1 = (4, 3)
  // open and (4, -3) crossed; turned by the ground angle and moved with A0.
  struct Case {
    std::vector<std::string> options;
    // The expected A1 and B1 at the first position, worked out by hand from the options.
    double ax, ay, bx, by;
  };
  // Turning (x, y) by 30 degrees gives (xc - ys, xs + yc), so A1 = (1, 0) becomes (c, s) and B1 =
  // (4, 3) becomes about (1.964, 4.598).
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  const std::vector<Case> cases = {
      {{}, 1, 0, 4, 3},
      {{"--assembly", "open"}, 1, 0, 4, 3},
      {{"--assembly", "crossed"}, 1, 0, 4, -3},
      {{"--a0", "2,-1"}, 3, -1, 6, 2},
      {{"--ground-angle", "30"}, c, s, 4 * c - 3 * s, 4 * s + 3 * c},
  };
  for (const Case& k : cases) {
    // Options come as name and value, so a list that is not empty has a second entry to show.
    SCOPED_TRACE(k.options.empty() ? "plain" : k.options[0] + " " + k.options[1]);
    // The coupler is the distance from (1, 0) to (4, 3), written with enough digits for the 1e-12
    // comparisons. Only row 0 is checked, so a range of 10 degrees is plenty.
    const ProgramRun r =
        analyse(with({"--lengths", "4,1,4.242640687119285,3", "--crank-angle", "0", "--driver",
                      "crank", "--range", "10", "--output", "rows.csv", "--facts", "facts.csv"},
                     k.options));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const CsvTable rows(read("rows.csv"));
    // Stops the test before row 0 is read from an empty table.
    ASSERT_GE(rows.rows(), 1u);
    EXPECT_NEAR(rows.number(0, "ax"), k.ax, 1e-12);
    EXPECT_NEAR(rows.number(0, "ay"), k.ay, 1e-12);
    EXPECT_NEAR(rows.number(0, "bx"), k.bx, 1e-12);
    EXPECT_NEAR(rows.number(0, "by"), k.by, 1e-12);
    // The facts give the points the lengths came out as.
    const CsvTable facts(read("facts.csv"));
    // Keyed by name, so the checks do not depend on the order of rows in the facts file.
    std::map<std::string, double> fact;
    for (std::size_t i = 0; i < facts.rows(); ++i) {
      fact[facts.text(i, "name")] = facts.number(i, "value");
    }
    EXPECT_NEAR(fact["a1_x"], k.ax, 1e-12);
    EXPECT_NEAR(fact["a1_y"], k.ay, 1e-12);
    EXPECT_NEAR(fact["b1_x"], k.bx, 1e-12);
    EXPECT_NEAR(fact["b1_y"], k.by, 1e-12);
  }
}

// The diagonal from A1 to B0 may be at most 130 long, so 100² + 40² - 8000 cos t <= 130² gives cos
// t >= -0.6625: the linkage closes up to about 131.5 degrees on either side of zero, and 180 is
// well outside.
TEST_F(AnalyseInputTest, LengthsThatCannotCloseAreOneLineWithTheAnglesWhereTheyDo) {
  // Ground 100, crank 40, coupler 50, rocker 80: at crank 180 the diagonal is 140 > 50 + 80.
  const ProgramRun r =
      analyse({"--lengths", "100,40,50,80", "--crank-angle", "180", "--output", "rows.csv"});
  // Status 65 rather than 64, because the options are well formed and it is the geometry that
  // fails.
  EXPECT_EQ(r.status, 65) << r.stderrText;
  EXPECT_EQ(lineCount(r.stderrText), 1) << r.stderrText;
  EXPECT_NE(r.stderrText.find("180"), std::string::npos) << r.stderrText;
  EXPECT_NE(r.stderrText.find("close for crank angles"), std::string::npos) << r.stderrText;
  EXPECT_FALSE(fs::exists(here() / "rows.csv"));
}

TEST_F(AnalyseInputTest, ConflictingInputIsOneLineAndStatus64) {
  struct Case {
    std::vector<std::string> arguments;
    const char* named;
  };
  // Some cases pair options that exclude each other, others give one option a value it cannot
  // take. Both kinds must end the same way, with status 64 and one line naming the option or the
  // conflict.
  const std::vector<Case> cases = {
      {{"--lengths", "4,1,3,3", "--a1", "1,0"}, "--a1 and --lengths"},
      {{"--a0", "0,0", "--a1", "0,3", "--b0", "4,0", "--b1", "1,3", "--crank-angle", "10"},
       "--crank-angle goes with --lengths"},
      {{"--lengths", "4,1,3,3", "--p1", "1,1", "--coupler-point", "1,1"}, "two coupler points"},
      {{"--lengths", "4,1,3"}, "--lengths wants four lengths"},
      {{"--lengths", "4,1,3,0"}, "--lengths wants lengths greater than zero"},
      {{"--lengths", "4,1,3,3", "--assembly", "twisted"}, "--assembly wants open or crossed"},
      {{"--lengths", "4,1,3,3", "--unit", "m,m"}, "--unit wants a short name"},
      {{"a.json", "b.json"}, "a second linkage file"},
  };
  for (const Case& c : cases) {
    const ProgramRun r = analyse(with(c.arguments, {"--output", "rows.csv", "--save", "s.json"}));
    EXPECT_EQ(r.status, 64) << c.named << ": " << r.stderrText;
    EXPECT_EQ(lineCount(r.stderrText), 1) << r.stderrText;
    EXPECT_NE(r.stderrText.find(c.named), std::string::npos) << r.stderrText;
    EXPECT_FALSE(fs::exists(here() / "rows.csv"));
    EXPECT_FALSE(fs::exists(here() / "s.json"));
  }
}

// The README's linkage-file section: its commands run as shown, and its bad file's line is the
// program's own.
TEST_F(AnalyseInputTest, TheReadmesLinkageFileExamplesAreWhatTheProgramDoes) {
  // Read from the source tree, so editing the commands or the quoted message in that section can
  // make this test fail.
  const std::string readme = readFile(fs::path(TORVEK_SOURCE_DIR) / "README.md");
  const std::size_t start = readme.find("### The linkage file");
  ASSERT_NE(start, std::string::npos);
  // The section runs up to the next heading of the same level. If there is none, the length is
  // larger than what remains and substr stops at the end of the text.
  const std::string section = readme.substr(start, readme.find("\n### ", start + 1) - start);
  std::vector<std::string> commands;
  std::string refusal, line, joined;
  std::istringstream in(section);
  while (std::getline(in, line)) {
    // The colon after "analyse" tells a quoted error message from a command; substr(4) drops the
    // indent.
    if (line.rfind("    torvek analyse: ", 0) == 0) refusal = line.substr(4);
    // While `joined` holds the start of a continued command, the next line is taken whatever it
    // begins with.
    if (line.rfind("    torvek analyse ", 0) != 0 && joined.empty()) continue;
    // Two spaces and a # begin a trailing remark. Without one, find gives npos and substr keeps
    // the whole line.
    const std::size_t comment = line.find("  #");
    std::string part = line.substr(0, comment);
    while (!part.empty() && part.back() == ' ') part.pop_back();
    // Trailing spaces are stripped first so that a backslash is the last character. Only the
    // backslash is removed, so the next line's indent still separates the words.
    const bool continued = !part.empty() && part.back() == '\\';
    if (continued) part.pop_back();
    joined += part;
    if (!continued) {
      // Keeps what follows the word "torvek", 6 letters long, so the test can put its own program
      // in that place.
      commands.push_back(joined.substr(joined.find("torvek") + 6));
      joined.clear();
    }
  }
  // A command added to or removed from the section needs this count changed too.
  ASSERT_EQ(commands.size(), 2u) << section;
  for (const std::string& command : commands) {
    // The commands run in the README's order in one directory, so files from the first are there
    // for the second.
    const ProgramRun r = runShell(here(), "\"$1\"" + command + " > out.txt");
    EXPECT_EQ(r.status, 0) << command << ": " << r.stderrText;
  }
  EXPECT_GT(lineCount(read("rows.csv")), 20) << "the README's second command";
  write(
      "crank.json",
      "{\n  \"torvek\": 1,\n  \"linkage\": {\n    \"a0\": [0, 0], \"a1\": [1, 0], \"b0\": [4, 0], "
      "\"b1\": [4, 3]\n  },\n  \"motion\": {\n    \"step\": 0\n  }\n}\n");
  const ProgramRun bad = analyse({"crank.json"});
  EXPECT_EQ(bad.status, 64);
  // getline took the newline off the README's line, so it is put back for an exact match.
  EXPECT_EQ(bad.stderrText, refusal + "\n");
}

TEST_F(AnalyseInputTest, AnalyzeIsTheSameCommand) {
  const std::vector<std::string> options = {"--lengths", "4,1,3,3",  "--crank-angle",
                                            "70",        "--output", "rows.csv"};
  ASSERT_EQ(analyse(options).status, 0);
  // Read now, because the second run writes to the same rows.csv.
  const std::string british = read("rows.csv");
  ASSERT_EQ(analyse(options, "analyze").status, 0);
  EXPECT_EQ(read("rows.csv"), british);
  EXPECT_GT(lineCount(british), 2);
}

}  // namespace
}  // namespace torvek::testing
