// The manual against the real program: its tables and transcripts are what the program prints
// for the key scripts beside it, its pictures are the program's own snapshots of those scripts,
// its example key script runs, it names every option and exit status, and --help and
// --version point to it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "control/options.h"
#include "platform/surface.h"
#include "support/png_reader.h"
#include "support/run_program.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

// The path is built from a macro fixed at compile time, so the tests read the manual in the source
// tree whatever directory they are started from.
const fs::path kDocs = fs::path(TORVEK_SOURCE_DIR) / "docs";

std::string manualText() {
  return readFile(kDocs / "manual.md");
}

// Splits text into lines without their trailing spaces and carriage returns, so padding and CR LF
// endings do not count as differences. Blank lines inside the text stay: "a  \r\n\nb\n" gives "a",
// "" and "b", and the last newline adds no further line.
std::vector<std::string> trimmedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A fenced block of the manual that follows a marker comment.
struct MarkedBlock {
  std::string argument;  // what the marker names
  std::string text;
  int line = 0;  // where the marker stands in the manual
};

// Returns the blocks in the order they stand in the manual. The marker is spliced into the pattern
// unescaped, so it has to be plain text without regex metacharacters.
std::vector<MarkedBlock> markedBlocks(const std::string& marker) {
  const std::string manual = manualText();
  // The dot does not cross a line end, so the marker comment must fit on one line, while [\s\S]
  // lets the body span many. The fence has to be bare and start on the very next line; a block
  // laid out otherwise is passed over silently, which is why the callers check how many blocks
  // they got.
  const std::regex pattern("<!-- " + marker + "(.*?) -->\\n```\\n([\\s\\S]*?)```");
  std::vector<MarkedBlock> blocks;
  for (std::sregex_iterator it(manual.begin(), manual.end(), pattern), end; it != end; ++it) {
    const auto at = static_cast<std::size_t>(it->position(0));
    const int line = 1 + static_cast<int>(std::count(manual.begin(), manual.begin() + at, '\n'));
    blocks.push_back({(*it)[1].str(), (*it)[2].str(), line});
  }
  return blocks;
}

// Looks for run as consecutive whole lines within lines. An empty run counts as not found, so an
// empty block in the manual fails its test instead of matching everything. With 5 lines and a run
// of 3, the starts tried are 0, 1 and 2.
bool containsRun(const std::vector<std::string>& lines, const std::vector<std::string>& run) {
  if (run.empty() || run.size() > lines.size()) return false;
  for (std::size_t start = 0; start + run.size() <= lines.size(); ++start) {
    if (std::equal(run.begin(), run.end(), lines.begin() + static_cast<std::ptrdiff_t>(start))) {
      return true;
    }
  }
  return false;
}

TEST(Manual, EveryTableAndTranscriptIsWhatTheProgramPrints) {
  const std::vector<MarkedBlock> blocks = markedBlocks("transcript: ");
  // The first session, the refused lines and the three worked examples at least.
  ASSERT_GE(blocks.size(), 5u) << "the manual's transcript markers are not found";
  // Several blocks may show parts of the same script's output, so the names are gathered in a set
  // and checked once at the end.
  std::set<std::string> scripts;
  for (const MarkedBlock& block : blocks) {
    SCOPED_TRACE("manual.md line " + std::to_string(block.line) + ", " + block.argument);
    scripts.insert(block.argument);
    const std::string keys = readFile(kDocs / "manual" / block.argument);
    ASSERT_FALSE(keys.empty()) << "no key script docs/manual/" << block.argument;
    const auto run = runHeadless("manual-transcript", keys);
    // A script may quit the program itself, which gives 0, or simply run out of keys, which gives
    // kScriptEnded.
    ASSERT_TRUE(run.status == 0 || run.status == exitstatus::kScriptEnded)
        << "status " << run.status << ": " << run.stderrText;
    const std::vector<std::string> expected = trimmedLines(block.text);
    EXPECT_TRUE(containsRun(trimmedLines(run.transcript()), expected))
        << "the manual shows:\n"
        << block.text << "\nthe program printed:\n"
        << run.transcript();
    // Reached after a failed EXPECT too, but a failed ASSERT returns earlier and leaves the run's
    // directory on disk to look at.
    fs::remove_all(run.directory);
  }
  for (const char* example :
       {"first-session.keys", "crank-rocker.keys", "locks-part-way.keys", "chebyshev.keys"}) {
    EXPECT_TRUE(scripts.count(example)) << "no table of " << example << " in the manual";
  }
}

TEST(Manual, TheAnalysisFactsAreWhatTheAnalysisWrites) {
  const std::vector<MarkedBlock> blocks = markedBlocks("analyse facts: ");
  ASSERT_GE(blocks.size(), 1u);
  for (const MarkedBlock& block : blocks) {
    SCOPED_TRACE("manual.md line " + std::to_string(block.line));
    std::vector<std::string> arguments = {"analyse"};
    std::istringstream words(block.argument);
    // The marker holds the command's own arguments, split at white space with no quoting, so no
    // single argument can contain a space.
    for (std::string word; words >> word;) arguments.push_back(word);
    for (const char* output : {"--format", "csv", "--output", "rows.csv", "--facts", "facts.csv"}) {
      arguments.push_back(output);
    }
    const fs::path directory = freshDirectory("manual-analyse");
    const auto run = runArguments(directory, arguments);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    // Unlike a transcript, which may be an excerpt, the facts must equal the block line for line
    // from first to last.
    EXPECT_EQ(trimmedLines(readFile(directory / "facts.csv")), trimmedLines(block.text));
    fs::remove_all(directory);
  }
}

// The keys of a script up to its line "# picture: NAME", or empty when it has none.
std::string keysBeforePicture(const std::string& script, const std::string& name) {
  // The newline belongs to the marker, so looking for "crank" does not stop at "# picture:
  // crank-rocker".
  const std::string marker = "# picture: " + name + "\n";
  const std::size_t at = script.find(marker);
  // The marker must begin its line; at the very start of the script there is no character before
  // it to test.
  if (at == std::string::npos || (at > 0 && script[at - 1] != '\n')) return {};
  return script.substr(0, at);
}

TEST(Manual, EveryPictureIsTheProgramsOwnSnapshotOfItsKeyScript) {
  const std::string manual = manualText();
  // Matches the target of a Markdown image or link into manual/, with names of lower-case letters,
  // digits and hyphens; the count below guards against a pattern that finds too little.
  const std::regex picture(R"(\]\(manual/([a-z0-9-]+)\.png\))");
  int pictures = 0;
  for (std::sregex_iterator it(manual.begin(), manual.end(), picture), end; it != end; ++it) {
    const std::string name = (*it)[1].str();
    SCOPED_TRACE(name + ".png");
    ++pictures;
    std::string keys;
    // Directory order is unspecified and the first script with keys before the marker wins, so a
    // picture name should be marked in one script only.
    for (const auto& entry : fs::directory_iterator(kDocs / "manual")) {
      if (entry.path().extension() != ".keys") continue;
      keys = keysBeforePicture(readFile(entry.path()), name);
      if (!keys.empty()) break;
    }
    ASSERT_FALSE(keys.empty()) << "no key script in docs/manual marks '# picture: " << name << "'";
    const auto run = runHeadless("manual-picture", keys);
    // The keys were cut off at the marker, so the program must run out of them while waiting; the
    // last snapshot is then the screen the picture shows.
    ASSERT_EQ(run.status, exitstatus::kScriptEnded) << "the keys do not end at a wait";
    ASSERT_FALSE(run.snapshots.empty());
    // Snapshot pictures are numbered from 1, so the size is the number of the last one.
    const IndexedPicture shot = readIndexedPng(run.snapshotPng(run.snapshots.size()));
    const IndexedPicture committed = readIndexedPng(kDocs / "manual" / (name + ".png"));
    EXPECT_TRUE(picturesMatch(
        shot, committed, [](int, int) { return false; }, run.directory / name))
        << "docs/manual/pictures.sh makes the pictures again";
    fs::remove_all(run.directory);
  }
  EXPECT_GE(pictures, 8);
}

TEST(Manual, TheExampleKeyScriptRunsAsItSays) {
  const std::vector<MarkedBlock> blocks = markedBlocks("key script: ends with status ");
  ASSERT_EQ(blocks.size(), 1u);
  const auto run = runHeadless("manual-key-script", blocks[0].text);
  // The marker ends in the expected status as text, so the number is turned into text for the
  // comparison.
  EXPECT_EQ(std::to_string(run.status), blocks[0].argument) << run.stderrText;
  EXPECT_NE(run.transcript().find("      Q to quit and return to DOS"), std::string::npos);
  fs::remove_all(run.directory);
}

TEST(Manual, NamesEveryOptionAndEveryExitStatus) {
  const std::string manual = manualText();
  const std::string usage = usageText();
  const std::regex option(R"(--[a-z]+)");
  int options = 0;
  for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it) {
    ++options;
    // The manual's source writes the option in bold with a backslash before its hyphens, as in
    // **\--help**.
    EXPECT_NE(manual.find("**\\" + it->str() + "**"), std::string::npos)
        << it->str() << " is not described in the manual";
  }
  EXPECT_GE(options, 9);

  const std::size_t section = manual.find("\n# Exit status\n");
  ASSERT_NE(section, std::string::npos);
  // The search for the next top-level heading starts one past this one's leading newline, or it
  // would find this heading again. If the section is the last, the length is huge and substr stops
  // at the end of the text.
  const std::string statuses = manual.substr(section, manual.find("\n# ", section + 1) - section);
  // Every status the program names, read from where it names them, so that a new one cannot
  // be left out of the manual.
  const std::string names = readFile(fs::path(TORVEK_SOURCE_DIR) / "src/platform/surface.h");
  const std::size_t begin = names.find("namespace exitstatus {");
  ASSERT_NE(begin, std::string::npos);
  // The block ends at the first closing brace, so the namespace may hold no braces of its own for
  // every constant to be seen.
  const std::string block = names.substr(begin, names.find('}', begin) - begin);
  const std::regex constant(R"(constexpr int k[A-Za-z]+ = ([0-9]+);)");
  int found = 0;
  for (std::sregex_iterator it(block.begin(), block.end(), constant), end; it != end; ++it) {
    ++found;
    // Each status needs a line to itself holding just the bold number, so a 6 inside **64** does
    // not count.
    EXPECT_NE(statuses.find("\n**" + (*it)[1].str() + "**\n"), std::string::npos)
        << "exit status " << (*it)[1].str() << " is not in the manual";
  }
  EXPECT_GE(found, 7);
}

// What the program writes to its standard output for these arguments, and its status.
std::string standardOutput(const std::string& arguments, int& status) {
  // popen hands the line to a shell, which splits the arguments. Standard input is empty, so the
  // program cannot wait for a terminal, and standard error is not captured.
  const std::string command = std::string(TORVEK_BINARY) + " " + arguments + " </dev/null";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    // Appends by count, since fread neither ends the buffer with a zero nor has to fill it.
    out.append(buffer, got);
  }
  const int wstatus = ::pclose(pipe);
  status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return out;
}

TEST(Manual, HelpAndVersionPointToIt) {
  // standardOutput leaves the status alone when the pipe cannot be opened, so starting from -1
  // keeps that from passing as success.
  int status = -1;
  const std::string help = standardOutput("--help", status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(help.find("man torvek"), std::string::npos) << help;

  const std::string version = standardOutput("--version", status);
  EXPECT_EQ(status, 0);
  const std::vector<std::string> lines = trimmedLines(version);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], std::string("torvek ") + TORVEK_VERSION);
  EXPECT_LE(lines.size(), 4u) << "--version stays short";
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_NE(version.find("1993"), std::string::npos) << "where the program comes from";
  EXPECT_NE(version.find("man torvek"), std::string::npos);
  EXPECT_NE(version.find("MIT License"), std::string::npos) << "the licence";
}

}  // namespace
}  // namespace torvek::testing
